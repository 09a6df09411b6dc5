// SPDX-License-Identifier: GPL-3.0-or-later
#include "pc/trace_reader.h"

#include <charconv>
#include <limits>
#include <string_view>

namespace pc {

namespace {

std::vector<std::string_view> words_of(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
    const std::size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
    if (i > start) words.push_back(line.substr(start, i - start));
  }
  return words;
}

// A word of the input as an error line shows it: bytes a terminal would act on become '?',
// and a long word is cut.
std::string shown(std::string_view word) {
  constexpr std::size_t kMax = 24;
  std::string s;
  for (char c : word.substr(0, kMax)) s += c >= 0x20 && c <= 0x7E ? c : '?';
  if (word.size() > kMax) s += "...";
  return s;
}

class Reader {
 public:
  explicit Reader(std::istream& in) : in_(in) {}

  ParsedTrace read() {
    std::string line;
    bool header = false;
    std::uint64_t clock = 0;
    std::uint64_t last = 0;
    bool ended = false;
    while (std::getline(in_, line)) {
      ++number_;
      const auto words = words_of(line);
      if (words.empty() || words[0].front() == '#') continue;
      if (!header) {
        if (words.size() != 2 || words[0] != "vornaby-trace" || words[1] != "1")
          fail("expected the header 'vornaby-trace 1'");
        header = true;
        continue;
      }
      if (words[0] == "clock") {
        if (clock != 0) fail("'clock' given twice");
        if (words.size() != 2) fail("'clock' takes one number");
        clock = number(words[1], "clock rate");
        if (clock == 0) fail("the clock rate must be positive");
        continue;
      }
      if (clock == 0) fail("expected 'clock RATE' before the first event");
      if (ended) fail("nothing may follow 'end'");
      if (words.size() < 2) fail("expected 'TIME WORD ...'");
      const std::uint64_t t = number(words[0], "time");
      if (t < last)
        fail("time goes backwards (" + std::string(words[0]) + " after " + std::to_string(last) + ")");
      last = t;
      TraceEvent e;
      const unsigned __int128 time = static_cast<unsigned __int128>(t) * kUnitsPerSecond / clock;
      if (time > std::numeric_limits<VTime>::max())
        fail("time " + std::string(words[0]) + " is past the end of the virtual clock (about 30 years)");
      e.time = static_cast<VTime>(time);
      parse_event(words, e);
      ended = e.type == TraceEvent::Type::end;
      trace_.events.push_back(e);
    }
    if (!header) fail("empty trace: expected the header 'vornaby-trace 1'");
    if (!ended) {
      ++number_;
      fail("missing 'end'");
    }
    return std::move(trace_);
  }

 private:
  [[noreturn]] void fail(const std::string& why) const {
    throw TraceFormatError("line " + std::to_string(number_) + ": " + why);
  }

  std::uint64_t number(std::string_view word, const char* what) const {
    std::string_view digits = word;
    int base = 10;
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
      digits.remove_prefix(2);
      base = 16;
    }
    std::uint64_t value = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
    if (ec != std::errc{} || end != digits.data() + digits.size())
      fail(std::string("bad ") + what + " " + shown(word));
    return value;
  }

  std::uint64_t bounded(std::string_view text, const char* what, std::uint64_t max) const {
    const std::uint64_t v = number(text, what);
    if (v > max) fail(std::string(what) + " " + std::string(text) + " is over " + std::to_string(max));
    return v;
  }

  void arity(const std::vector<std::string_view>& w, std::size_t operands, bool bios_flag) const {
    const std::size_t given = w.size() - 2;
    if (given == operands) return;
    if (bios_flag && given == operands + 1 && w.back() == "bios") return;
    std::string why(w[1]);
    why += " takes " + std::to_string(operands) + (operands == 1 ? " operand" : " operands");
    fail(why);
  }

  void parse_event(const std::vector<std::string_view>& w, TraceEvent& e) {
    using T = TraceEvent::Type;
    const std::string_view word = w[1];
    if (word == "out" || word == "in") {
      arity(w, 2, true);
      e.type = word == "out" ? T::out : T::in;
      e.port = static_cast<std::uint16_t>(bounded(w[2], "port", 0xFFFF));
      e.value = static_cast<std::uint32_t>(bounded(w[3], "value", 0xFF));
      e.by_bios = w.size() == 5;
    } else if (word == "cli" || word == "sti") {
      arity(w, 0, true);
      e.type = word == "cli" ? T::cli : T::sti;
      e.by_bios = w.size() == 3;
    } else if (word == "spin") {
      arity(w, 1, false);
      e.type = T::spin;
      e.value = static_cast<std::uint32_t>(bounded(w[2], "count", 65536));
      if (e.value == 0) fail("count 0: a count-down runs 1 to 65536 times");
    } else if (word == "int") {
      arity(w, 2, false);
      e.type = T::bios;
      e.port = static_cast<std::uint16_t>(bounded(w[2], "interrupt", 0xFF));
      e.value = static_cast<std::uint32_t>(bounded(w[3], "function", 0xFF));
    } else if (word == "mark") {
      arity(w, 2, false);
      e.type = T::mark;
      for (char c : w[2])
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
          fail("mark name " + shown(w[2]) + " holds a control character");
      e.name = trace_.names.emplace_back(w[2]).c_str();
      e.value = static_cast<std::uint32_t>(bounded(w[3], "value", 0xFFFFFFFF));
    } else if (word == "end") {
      arity(w, 0, false);
      e.type = T::end;
    } else {
      std::string why = "unknown word ";
      why += shown(word);
      fail(why);
    }
  }

  std::istream& in_;
  int number_ = 0;
  ParsedTrace trace_;
};

}  // namespace

ParsedTrace read_trace(std::istream& in) { return Reader(in).read(); }

}  // namespace pc
