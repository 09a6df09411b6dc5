// SPDX-License-Identifier: GPL-3.0-or-later
#include "pc/trace_reader.h"

#include <charconv>
#include <cstdio>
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

}  // namespace

void TraceReader::fail(const std::string& why) const {
  throw TraceFormatError("line " + std::to_string(number_) + ": " + why);
}

// The next line into line_, without its newline; false at the end of the input.
bool TraceReader::read_line() {
  line_.clear();
  std::streambuf& in = *in_.rdbuf();
  int c = in.sbumpc();
  if (c == std::char_traits<char>::eof()) return false;
  ++number_;
  for (; c != std::char_traits<char>::eof() && c != '\n'; c = in.sbumpc()) {
    const auto b = static_cast<unsigned char>(c);
    if ((b < 0x20 && b != '\t' && b != '\r') || b == 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "0x%02X", b);
      fail(std::string("not a text file (byte ") + hex + ")");
    }
    if (line_.size() == kMaxLine) fail("line longer than " + std::to_string(kMaxLine) + " bytes");
    line_ += static_cast<char>(c);
  }
  return true;
}

bool TraceReader::next(TraceEvent& e) {
  if (ended_) return false;
  while (read_line()) {
    words_ = words_of(line_);
    if (words_.empty() || words_[0].front() == '#') continue;
    if (!header_) {
      if (words_.size() != 2 || words_[0] != "vornaby-trace" || words_[1] != "1")
        fail("expected the header 'vornaby-trace 1'");
      header_ = true;
      continue;
    }
    if (words_[0] == "clock") {
      if (clock_ != 0) fail("'clock' given twice");
      if (words_.size() != 2) fail("'clock' takes one number");
      clock_ = number(words_[1], "clock rate");
      if (clock_ == 0) fail("the clock rate must be positive");
      continue;
    }
    if (clock_ == 0) fail("expected 'clock RATE' before the first event");
    if (words_.size() < 2) fail("expected 'TIME WORD ...'");
    const std::uint64_t t = number(words_[0], "time");
    if (t < last_)
      fail("time goes backwards (" + std::string(words_[0]) + " after " + std::to_string(last_) + ")");
    last_ = t;
    e = TraceEvent{};
    const unsigned __int128 time = static_cast<unsigned __int128>(t) * kUnitsPerSecond / clock_;
    if (time > std::numeric_limits<VTime>::max())
      fail("time " + std::string(words_[0]) + " is past the end of the virtual clock (about 30 years)");
    e.time = static_cast<VTime>(time);
    parse_event(e);
    if (e.type == TraceEvent::Type::end) {
      // Only blank lines and comments may follow.
      while (read_line()) {
        words_ = words_of(line_);
        if (!words_.empty() && words_[0].front() != '#') fail("nothing may follow 'end'");
      }
      ended_ = true;
    }
    return true;
  }
  if (!header_) fail("empty trace: expected the header 'vornaby-trace 1'");
  ++number_;
  fail("missing 'end'");
}

std::uint64_t TraceReader::number(std::string_view word, const char* what) const {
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

std::uint64_t TraceReader::bounded(std::string_view text, const char* what, std::uint64_t max) const {
  const std::uint64_t v = number(text, what);
  if (v > max) fail(std::string(what) + " " + std::string(text) + " is over " + std::to_string(max));
  return v;
}

void TraceReader::arity(std::size_t operands, bool bios_flag) const {
  const std::size_t given = words_.size() - 2;
  if (given == operands) return;
  if (bios_flag && given == operands + 1 && words_.back() == "bios") return;
  std::string why(words_[1]);
  why += " takes " + std::to_string(operands) + (operands == 1 ? " operand" : " operands");
  fail(why);
}

void TraceReader::parse_event(TraceEvent& e) {
  using T = TraceEvent::Type;
  const std::vector<std::string_view>& w = words_;
  const std::string_view word = w[1];
  if (word == "out" || word == "in") {
    arity(2, true);
    e.type = word == "out" ? T::out : T::in;
    e.port = static_cast<std::uint16_t>(bounded(w[2], "port", 0xFFFF));
    e.value = static_cast<std::uint32_t>(bounded(w[3], "value", 0xFF));
    e.by_bios = w.size() == 5;
  } else if (word == "cli" || word == "sti") {
    arity(0, true);
    e.type = word == "cli" ? T::cli : T::sti;
    e.by_bios = w.size() == 3;
  } else if (word == "spin") {
    arity(1, false);
    e.type = T::spin;
    e.value = static_cast<std::uint32_t>(bounded(w[2], "count", 65536));
    if (e.value == 0) fail("count 0: a count-down runs 1 to 65536 times");
  } else if (word == "int") {
    arity(2, false);
    e.type = T::bios;
    e.port = static_cast<std::uint16_t>(bounded(w[2], "interrupt", 0xFF));
    e.value = static_cast<std::uint32_t>(bounded(w[3], "function", 0xFF));
  } else if (word == "mark") {
    arity(2, false);
    e.type = T::mark;
    name_ = w[2];
    e.name = name_.c_str();
    e.value = static_cast<std::uint32_t>(bounded(w[3], "value", 0xFFFFFFFF));
  } else if (word == "end") {
    arity(0, false);
    e.type = T::end;
  } else {
    std::string why = "unknown word ";
    why += shown(word);
    fail(why);
  }
}

ParsedTrace read_trace(std::istream& in) {
  ParsedTrace trace;
  TraceReader reader(in);
  for (TraceEvent e; reader.next(e);) {
    if (e.type == TraceEvent::Type::mark) e.name = trace.names.emplace_back(e.name).c_str();
    trace.events.push_back(e);
  }
  return trace;
}

}  // namespace pc
