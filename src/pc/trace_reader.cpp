// SPDX-License-Identifier: GPL-3.0-or-later
// The text form of a trace as it is read: the writer's lines straight, any other by its
// words (repeats and their values are trace_repeats.cpp).
#include "pc/trace_reader.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <limits>

namespace pc {

namespace {

constexpr bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

constexpr const char* kExpectedHeader = "expected the header 'vornaby-trace 3' (or 2, or 1)";

}  // namespace

// A word of the input as an error line shows it: bytes a terminal would act on become '?',
// and a long word is cut.
std::string TraceReader::shown(std::string_view word) {
  constexpr std::size_t kMax = 24;
  std::string s;
  for (char c : word.substr(0, kMax)) s += c >= 0x20 && c <= 0x7E ? c : '?';
  if (word.size() > kMax) s += "...";
  return s;
}

void TraceReader::fail(const std::string& why) const {
  throw TraceFormatError("line " + std::to_string(number_) + ": " + why);
}

// The next line as it is; false at the end of the input.
bool TraceReader::raw_line(std::string_view& line) {
  unsigned char bad = 0;
  const TextLines::Status status = lines_.next(line, bad);
  if (status == TextLines::Status::end) return false;
  ++number_;
  if (status == TextLines::Status::not_text) not_text(bad);
  if (status == TextLines::Status::too_long) fail("line longer than " + std::to_string(kMaxLine) + " bytes");
  return true;
}

void TraceReader::not_text(unsigned char byte) const {
  char hex[8];
  std::snprintf(hex, sizeof hex, "0x%02X", byte);
  fail(std::string("not a text file (byte ") + hex + ")");
}

// The line's words, once it is known to be text.
void TraceReader::words_of(std::string_view line) {
  if (const char* bad = first_control(line)) not_text(static_cast<unsigned char>(*bad));
  line_ = line;
  split(line);
}

// The next line's words; false at the end of the input.
bool TraceReader::next_line() {
  std::string_view line;
  if (!raw_line(line)) return false;
  words_of(line);
  return true;
}

namespace {

// The eight bytes at `at` as a number when all of them are decimal digits, the first the
// most significant: each byte's high half must be 3 and stay 3 when 6 is added to it.
bool eight_digits(const char* at, std::uint64_t& value) {
  std::uint64_t bytes = 0;  // the first byte lowest
  if constexpr (std::endian::native == std::endian::little)
    std::memcpy(&bytes, at, 8);
  else
    for (int i = 0; i < 8; ++i) bytes |= std::uint64_t{static_cast<unsigned char>(at[i])} << (8 * i);
  constexpr std::uint64_t kHigh = 0xF0F0F0F0F0F0F0F0u, kSix = 0x0606060606060606u,
                          kThrees = 0x3333333333333333u;
  if (((bytes & kHigh) | (((bytes + kSix) & kHigh) >> 4)) != kThrees) return false;
  // Pairs, then fours, then all eight, each step joining neighbours with their weights.
  bytes -= 0x3030303030303030u;
  bytes = (bytes * 10 + (bytes >> 8)) & 0x00FF00FF00FF00FFu;
  bytes = (bytes * 100 + (bytes >> 16)) & 0x0000FFFF0000FFFFu;
  value = (bytes * 10000 + (bytes >> 32)) & 0xFFFFFFFFu;
  return true;
}

// A read through a line, kept in registers: every step either takes what it expects or
// leaves the cursor where it stood and says no.
struct Cursor {
  const char* p;
  const char* end;

  bool take(std::string_view word) {
    if (static_cast<std::size_t>(end - p) < word.size()) return false;
    for (std::size_t i = 0; i < word.size(); ++i)
      if (p[i] != word[i]) return false;
    p += word.size();
    return true;
  }
  // Up to `most` decimal digits; false for none.
  bool decimal(std::size_t most, std::uint64_t& value) {
    const char* q = p;
    std::uint64_t v = 0;
    // A trace's times run to ten digits and more: eight at a time while they last.
    for (std::uint64_t eight = 0; static_cast<std::size_t>(end - q) >= 8 &&
                                  most - static_cast<std::size_t>(q - p) >= 8 && eight_digits(q, eight);
         q += 8)
      v = v * 100'000'000 + eight;
    while (q != end && static_cast<unsigned char>(*q - '0') < 10 && static_cast<std::size_t>(q - p) < most)
      v = v * 10 + static_cast<unsigned char>(*q++ - '0');
    if (q == p) return false;
    p = q;
    value = v;
    return true;
  }
  // "0x" and up to `most` lower-case hexadecimal digits, as the writer spells them.
  bool hex(std::size_t most, std::uint32_t& value) {
    if (!take("0x")) return false;
    const char* q = p;
    std::uint32_t v = 0;
    for (; q != end && static_cast<std::size_t>(q - p) < most; ++q) {
      const unsigned c = static_cast<unsigned char>(*q);
      if (c - '0' < 10u)
        v = v * 16 + (c - '0');
      else if (c - 'a' < 6u)
        v = v * 16 + (c - 'a' + 10);
      else
        break;
    }
    if (q == p) return false;
    p = q;
    value = v;
    return true;
  }
};

}  // namespace

// The lines the writer writes most, read without splitting them into words: "TIME out 0xPORT
// 0xVALUE", the same with "in", "TIME cli", "TIME sti" (each of them may end in " bios"),
// "TIME spin COUNT" and "TIME mark NAME VALUE", in the writer's own spelling. Any other
// line, or byte, is left to the words, which give the errors.
bool TraceReader::quick(std::string_view line, std::uint64_t& at, std::size_t& time_digits, TraceEvent& e,
                        std::string& name) {
  Cursor c{line.data(), line.data() + line.size()};
  std::uint64_t t = 0;
  if (!c.decimal(19, t) || !c.take(" ")) return false;
  time_digits = static_cast<std::size_t>(c.p - line.data()) - 1;
  using T = TraceEvent::Type;
  e = TraceEvent{};
  bool may_be_bios = true;
  std::uint32_t port = 0;
  if (c.take("out ") || c.take("in ")) {
    e.type = line[time_digits + 1] == 'o' ? T::out : T::in;
    if (!c.hex(4, port) || !c.take(" ") || !c.hex(2, e.value)) return false;
    e.port = static_cast<std::uint16_t>(port);
  } else if (c.take("cli") || c.take("sti")) {
    e.type = line[time_digits + 1] == 'c' ? T::cli : T::sti;
  } else if (c.take("spin ")) {
    e.type = T::spin;
    may_be_bios = false;
    std::uint64_t count = 0;
    if (!c.decimal(5, count) || count == 0 || count > 65536) return false;
    e.value = static_cast<std::uint32_t>(count);
  } else if (c.take("mark ")) {
    e.type = T::mark;
    may_be_bios = false;
    const char* first = c.p;
    while (c.p != c.end && *c.p > ' ' && *c.p < 0x7F) ++c.p;
    const std::string_view written(first, static_cast<std::size_t>(c.p - first));
    std::uint64_t value = 0;
    if (written.empty() || !c.take(" ") || !c.decimal(10, value) || value > 0xFFFFFFFF) return false;
    name.assign(written);
    e.name = name.c_str();
    e.value = static_cast<std::uint32_t>(value);
  } else {
    return false;
  }
  if (c.p != c.end) {
    if (!may_be_bios || !c.take(" bios") || c.p != c.end) return false;
    e.by_bios = true;
  }
  at = t;
  return true;
}

void TraceReader::split(std::string_view line) {
  words_ = 0;
  const char* p = line.data();
  const char* const end = p + line.size();
  while (p != end) {
    while (p != end && is_blank(*p)) ++p;
    const char* start = p;
    while (p != end && !is_blank(*p)) ++p;
    if (p == start) break;
    last_word_ = std::string_view(start, static_cast<std::size_t>(p - start));
    if (words_ < kMaxWords) word_[words_] = last_word_;
    ++words_;
  }
}

bool TraceReader::next(TraceStep& step) {
  if (repeat_.done < repeat_.count) {
    next_copies(step);
    return true;
  }
  if (ended_) return false;
  for (std::string_view text; raw_line(text);) {
    Line& line = recent_[recent_count_ % kMaxRepeatLines];
    std::uint64_t t = 0;
    std::size_t digits = 0;
    if (clock_ != 0 && quick(text, t, digits, line.event, line.name)) {
      if (t < last_)
        fail("time goes backwards (" + std::string(text.substr(0, digits)) + " after " +
             std::to_string(last_) + ")");
      last_ = t;
      line.at = t;
      line.event.time = virtual_time(t, text.substr(0, digits));
      copy_[0] = line.event;
      copy_[0].time = 0;
      step = {.block = {copy_.data(), 1}, .first = line.event.time};
      ++recent_count_;
      return true;
    }
    words_of(text);
    if (is_comment()) continue;
    if (version_ == 0) {
      if (words_ != 2 || word_[0] != "vornaby-trace" || word_[1].size() != 1 || word_[1][0] < '1' ||
          word_[1][0] > '3')
        fail(kExpectedHeader);
      version_ = word_[1][0] - '0';
      continue;
    }
    if (word_[0] == "clock") {
      if (clock_ != 0) fail("'clock' given twice");
      if (words_ != 2) fail("'clock' takes one number");
      clock_ = number(word_[1], "clock rate");
      if (clock_ == 0) fail("the clock rate must be positive");
      continue;
    }
    if (clock_ == 0) fail("expected 'clock RATE' before the first event");
    if (word_[0] == "values") fail("'values' with no repeat before them that lists values");
    if (words_ < 2) fail("expected 'TIME WORD ...'");
    t = number(word_[0], "time");
    if (t < last_)
      fail("time goes backwards (" + std::string(word_[0]) + " after " + std::to_string(last_) + ")");
    if (word_[1] == "repeat") {
      start_repeat(t, step);
      return true;
    }
    last_ = t;
    line.at = t;
    line.event = TraceEvent{};
    line.event.time = virtual_time(t, word_[0]);
    parse_event(line.event, line.name);
    copy_[0] = line.event;
    copy_[0].time = 0;
    step = {.block = {copy_.data(), 1}, .first = line.event.time};
    if (line.event.type == TraceEvent::Type::end)
      ended();
    else
      ++recent_count_;
    return true;
  }
  if (version_ == 0) fail(std::string("empty trace: ") + kExpectedHeader);
  ++number_;
  fail("missing 'end'");
}

bool TraceReader::next(TraceEvent& e) {
  while (!stepping_ || step_copy_ == step_.copies) {
    if (!next(step_)) return false;
    stepping_ = true;
    step_copy_ = 0;
    step_event_ = 0;
  }
  if (step_.changed.empty()) {
    e = step_.block[step_event_];
  } else {
    if (step_event_ == 0) {
      std::copy(step_.block.begin(), step_.block.end(), step_events_.begin());
      take_values(step_.changed, &step_.values[static_cast<std::size_t>(step_copy_) * step_.changed.size()],
                  step_events_.data());
    }
    e = step_events_[step_event_];
  }
  e.time += step_.first + step_copy_ * step_.period;
  if (++step_event_ == step_.block.size()) {
    step_event_ = 0;
    ++step_copy_;
  }
  return true;
}

// Only blank lines and comments may follow the end.
void TraceReader::ended() {
  while (next_line())
    if (!is_comment()) fail("nothing may follow 'end'");
  ended_ = true;
}

VTime TraceReader::virtual_time(std::uint64_t at, std::string_view written) const {
  if (clock_ == kUnitsPerSecond) return at;
  const unsigned __int128 time = static_cast<unsigned __int128>(at) * kUnitsPerSecond / clock_;
  if (time > std::numeric_limits<VTime>::max())
    fail("time " + std::string(written) + " is past the end of the virtual clock (about 30 years)");
  return static_cast<VTime>(time);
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
  const std::size_t given = words_ - 2;
  if (given == operands) return;
  if (bios_flag && given == operands + 1 && last_word_ == "bios") return;
  std::string why(word_[1]);
  why += " takes " + std::to_string(operands) + (operands == 1 ? " operand" : " operands");
  fail(why);
}

void TraceReader::parse_event(TraceEvent& e, std::string& name) {
  using T = TraceEvent::Type;
  const std::string_view word = word_[1];
  if (word == "out" || word == "in") {
    arity(2, true);
    e.type = word == "out" ? T::out : T::in;
    e.port = static_cast<std::uint16_t>(bounded(word_[2], "port", 0xFFFF));
    e.value = static_cast<std::uint32_t>(bounded(word_[3], "value", 0xFF));
    e.by_bios = words_ == 5;
  } else if (word == "cli" || word == "sti") {
    arity(0, true);
    e.type = word == "cli" ? T::cli : T::sti;
    e.by_bios = words_ == 3;
  } else if (word == "spin") {
    arity(1, false);
    e.type = T::spin;
    e.value = static_cast<std::uint32_t>(bounded(word_[2], "count", 65536));
    if (e.value == 0) fail("count 0: a count-down runs 1 to 65536 times");
  } else if (word == "int") {
    arity(2, false);
    e.type = T::bios;
    e.port = static_cast<std::uint16_t>(bounded(word_[2], "interrupt", 0xFF));
    e.value = static_cast<std::uint32_t>(bounded(word_[3], "function", 0xFF));
  } else if (word == "mark") {
    arity(2, false);
    e.type = T::mark;
    name = word_[2];
    e.name = name.c_str();
    e.value = static_cast<std::uint32_t>(bounded(word_[3], "value", 0xFFFFFFFF));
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
