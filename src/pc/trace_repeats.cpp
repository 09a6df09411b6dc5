// SPDX-License-Identifier: GPL-3.0-or-later
// The repeat lines of a trace as they are read: the block they copy, the values its copies
// step or list, the values lines, and the copies given out a step of many at a time.
#include <algorithm>
#include <array>
#include <charconv>
#include <limits>

#include "pc/trace_reader.h"

namespace pc {

namespace {

constexpr bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// What each byte is worth in a number: 0-15 for 0-9, a-f and A-F, else one of these.
constexpr std::uint8_t kBlank = 0xFE, kOther = 0xFF;
constexpr std::array<std::uint8_t, 256> kWorth = [] {
  std::array<std::uint8_t, 256> worth{};
  worth.fill(kOther);
  for (std::uint8_t d = 0; d < 10; ++d) worth['0' + d] = d;
  for (std::uint8_t d = 0; d < 6; ++d) worth['a' + d] = worth['A' + d] = static_cast<std::uint8_t>(10 + d);
  worth[' '] = worth['\t'] = worth['\r'] = kBlank;
  return worth;
}();

// The next word of `text` from `at` on, `at` moved past it; empty at the end.
std::string_view next_word(std::string_view text, std::size_t& at) {
  while (at < text.size() && is_blank(text[at])) ++at;
  const std::size_t start = at;
  while (at < text.size() && !is_blank(text[at])) ++at;
  return text.substr(start, at - start);
}

// A number as the trace writes numbers, decimal or hexadecimal after 0x; false for anything
// else or a number past 32 bits.
bool value_of(std::string_view word, std::uint32_t& value) {
  int base = 10;
  if (word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X')) {
    word.remove_prefix(2);
    base = 16;
  }
  const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value, base);
  return ec == std::errc{} && end == word.data() + word.size();
}

const char* type_name(TraceEvent::Type type) {
  switch (type) {
    case TraceEvent::Type::out:
      return "an out";
    case TraceEvent::Type::in:
      return "an in";
    case TraceEvent::Type::cli:
      return "a cli";
    case TraceEvent::Type::sti:
      return "a sti";
    case TraceEvent::Type::spin:
      return "a spin";
    case TraceEvent::Type::bios:
      return "an int";
    case TraceEvent::Type::mark:
      return "a mark";
    case TraceEvent::Type::end:
      break;
  }
  return "an end";
}

}  // namespace

// `T repeat LINES COUNT PERIOD [CHANGE...]`: the last LINES event lines again COUNT times, the
// first copy from T on and each next one PERIOD later, their times apart as the lines' are,
// the values that the CHANGE words name stepped or listed.
void TraceReader::start_repeat(std::uint64_t at, TraceStep& step) {
  if (version_ < 2) fail("'repeat' needs the header 'vornaby-trace 2'");
  if (words_ > 5 && version_ < 3 && (word_[5] == "step" || word_[5] == "list"))
    fail("'" + std::string(word_[5]) + "' needs the header 'vornaby-trace 3'");
  if (words_ < 5 || version_ < 3) arity(3, false);
  const auto lines = static_cast<std::size_t>(bounded(word_[2], "line count", kMaxRepeatLines));
  if (lines == 0) fail("a repeat takes 1 to " + std::to_string(kMaxRepeatLines) + " lines");
  if (lines > recent_count_)
    fail("repeat of " + std::to_string(lines) + " lines after " + std::to_string(recent_count_) +
         " event lines (since the start or the last repeat)");
  const std::uint64_t copies = bounded(word_[3], "repeat count", 0xFFFFFFFF);
  if (copies == 0) fail("repeat count 0: a repeat makes 1 copy or more");
  const std::uint64_t period = number(word_[4], "period");
  for (std::size_t i = 0; i < lines; ++i) {
    Line& line = block_[i];
    line = recent_[(recent_count_ - lines + i) % kMaxRepeatLines];
    if (line.event.type == TraceEvent::Type::mark) line.event.name = line.name.c_str();
  }
  const std::uint64_t span = block_[lines - 1].at - block_[0].at;
  if (period == 0) fail("period 0: each copy comes later than the one before");
  if (period < span)
    fail("period " + std::string(word_[4]) + " is shorter than the " + std::to_string(span) +
         " units its lines take");
  const unsigned __int128 last =
      static_cast<unsigned __int128>(at) + static_cast<unsigned __int128>(copies - 1) * period + span;
  if (last > std::numeric_limits<std::uint64_t>::max())
    fail("the repeat ends past the end of the virtual clock (about 30 years)");
  virtual_time(static_cast<std::uint64_t>(last), "of its last copy");
  repeat_ = {.lines = lines, .count = copies, .start = at, .period = period};
  const std::string_view period_word = word_[4];
  read_changes(
      line_.substr(static_cast<std::size_t>(period_word.data() + period_word.size() - line_.data())));
  last_ = static_cast<std::uint64_t>(last);
  recent_count_ = 0;
  for (std::size_t i = 0; i < lines; ++i) {
    copy_[i] = block_[i].event;
    copy_[i].time = block_[i].at - block_[0].at;
  }
  next_copies(step);
}

// The words after the period: `step PLACE AMOUNT` and `list PLACE`, in any number.
void TraceReader::read_changes(std::string_view words) {
  Repeat& r = repeat_;
  std::uint64_t named = 0;  // the block's lines the places named so far
  std::size_t at = 0;
  for (std::string_view word = next_word(words, at); !word.empty(); word = next_word(words, at)) {
    const bool listed = word == "list";
    if (!listed && word != "step")
      fail("expected 'step PLACE AMOUNT' or 'list PLACE' after the period, not " + shown(word));
    const std::string_view place_word = next_word(words, at);
    if (place_word.empty()) fail("'" + std::string(word) + "' takes a place");
    Varying& v = varying_[r.varying];
    v = {.mask = 0xFFFFFFFF, .listed = listed, .column = r.listed, .first = r.changed};
    const std::uint64_t lines = place(place_word, r.lines, v);
    if (named & lines) fail("place " + shown(place_word) + " overlaps a place named before it");
    named |= lines;
    const TraceEvent& first = block_[v.line].event;
    if (v.bytes > 0) {
      v.mask = v.bytes == 4 ? 0xFFFFFFFF : (1u << (8 * v.bytes)) - 1;
      for (std::size_t b = 0; b < v.bytes; ++b) {
        v.written |= block_[v.line + b].event.value << (8 * b);
        changed_[r.changed++] = static_cast<std::uint8_t>(v.line + b);
      }
    } else {
      if (first.type == TraceEvent::Type::out) v.mask = 0xFF;
      if (first.type == TraceEvent::Type::spin) v.mask = 0xFFFF;
      v.count = first.type == TraceEvent::Type::spin;
      v.written = first.value & v.mask;
      changed_[r.changed++] = static_cast<std::uint8_t>(v.line);
    }
    if (listed) {
      listed_varying_[r.listed++] = r.varying;
    } else {
      const std::string_view written = next_word(words, at);
      if (written.empty()) fail("'step' takes a place and an amount");
      std::string_view amount = written;
      const bool down = amount.front() == '-';
      if (down || amount.front() == '+') amount.remove_prefix(1);
      if (amount.empty()) fail("bad amount " + shown(written));
      const auto by = static_cast<std::uint32_t>(bounded(amount, "amount", 0xFFFFFFFF));
      v.step = (down ? 0u - by : by) & v.mask;
    }
    ++r.varying;
  }
}

// The lines a PLACE word names, as a mask of the block's lines, and where they are: `N` for
// the value of line N (from 1), `N-M` for the number over the out lines N to M.
std::uint64_t TraceReader::place(std::string_view word, std::size_t lines, Varying& v) const {
  const std::size_t dash = word.find('-');
  std::uint32_t from = 0, to = 0;
  if (!value_of(word.substr(0, dash), from) || (dash != word.npos && !value_of(word.substr(dash + 1), to)))
    fail("bad place " + shown(word));
  if (dash == word.npos) to = from;
  if (from == 0 || to > lines || from > lines)
    fail("place " + shown(word) + " is outside the repeat's " + std::to_string(lines) + " lines");
  if (dash != word.npos && (to <= from || to - from > 3))
    fail("place " + shown(word) + ": a number spans 2 to 4 lines, its low byte first");
  for (std::uint32_t line = from; line <= to; ++line) {
    const TraceEvent::Type type = block_[line - 1].event.type;
    if (type == TraceEvent::Type::in)
      fail("place " + shown(word) + " holds an in line: a repeat keeps no value its copies read");
    if (dash != word.npos && type != TraceEvent::Type::out)
      fail("place " + shown(word) + " holds " + type_name(type) + " line: a number's lines are out lines");
    if (type != TraceEvent::Type::out && type != TraceEvent::Type::spin && type != TraceEvent::Type::mark)
      fail("place " + shown(word) + " is " + type_name(type) +
           " line: only out, spin and mark lines have values that change");
  }
  v.line = from - 1;
  v.bytes = dash == word.npos ? 0 : to - from + 1;
  return ((std::uint64_t{1} << (to - from + 1)) - 1) << (from - 1);
}

// The next values line of the repeat under way, into listed_.
void TraceReader::read_values() {
  Repeat& r = repeat_;
  const auto owed = [this, &r] {
    fail("expected 'values' for the repeat above: " + std::to_string(r.count - r.done) + " of its " +
         std::to_string(r.count) + " copies have none yet");
  };
  std::string_view text;
  std::size_t at = 0;
  for (;;) {
    if (!raw_line(text)) {
      ++number_;
      owed();
    }
    if (const char* bad = first_control(text)) not_text(static_cast<unsigned char>(*bad));
    at = 0;
    const std::string_view word = next_word(text, at);
    if (word.empty() || word.front() == '#') continue;
    if (word != "values") owed();
    break;
  }
  // Read in one pass, digits as they come: a line of them stands for thousands of accesses.
  std::size_t n = 0, column = 0;
  for (const char *p = text.data() + at, *const end = text.data() + text.size();; ++n) {
    while (p != end && kWorth[static_cast<unsigned char>(*p)] == kBlank) ++p;
    if (p == end) break;
    const char* const start = p;
    const bool hex = end - p > 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X');
    if (hex) p += 2;
    const unsigned base = hex ? 16 : 10;
    const char* const digits = p;
    std::uint64_t value = 0;
    bool good = true;
    for (unsigned worth = 0; p != end && (worth = kWorth[static_cast<unsigned char>(*p)]) != kBlank; ++p) {
      good = good && worth < base;
      value = std::min<std::uint64_t>(value * base + worth, std::uint64_t{1} << 32);
    }
    const std::string_view word(start, static_cast<std::size_t>(p - start));
    if (!good || p == digits || value > 0xFFFFFFFF) fail("bad value " + shown(word));
    const Varying& v = varying_[listed_varying_[column]];
    if (v.count) {
      if (value == 0) fail("count 0: a count-down runs 1 to 65536 times");
      if (value > 65536) fail("count " + shown(word) + " is over 65536");
    } else if (value > v.mask) {
      fail("value " + shown(word) + " is over " + std::to_string(v.mask));
    }
    listed_[n] = static_cast<std::uint32_t>(value);  // each after a blank: at most kMaxLine / 2
    column = column + 1 == r.listed ? 0 : column + 1;
  }
  if (n == 0 || n % r.listed != 0)
    fail(std::to_string(n) + " values for " + std::to_string(r.listed) +
         " a copy: a values line holds those of whole copies");
  const std::size_t copies = n / r.listed;
  if (copies > r.count - r.done)
    fail("values for " + std::to_string(copies) + " copies where " + std::to_string(r.count - r.done) +
         " are left");
  r.line_copies = copies;
  r.line_next = 0;
}

// The next copies of the repeat under way: under the machine's clock as many as its values
// lines and values_ allow, all of them where nothing changes; under another, one.
void TraceReader::next_copies(TraceStep& step) {
  Repeat& r = repeat_;
  if (r.listed > 0 && r.line_copies == 0) read_values();
  // What is left is at most a count, 2^32 - 1, which a size holds on any host.
  std::size_t n = clock_ == kUnitsPerSecond ? static_cast<std::size_t>(r.count - r.done) : 1;
  if (r.listed > 0) n = std::min(n, r.line_copies);
  if (r.changed > 0) n = std::min(n, kMaxValues / r.changed);
  const std::size_t columns = r.changed;
  for (std::size_t i = 0; i < r.varying; ++i) {
    const Varying& v = varying_[i];
    // A number's bytes go to its lines' columns, the low byte first.
    const auto put = [&v](std::uint32_t* out, std::uint32_t value) {
      if (v.bytes == 0) {
        out[0] = value;
      } else {
        for (std::size_t b = 0; b < v.bytes; ++b) out[b] = (value >> (8 * b)) & 0xFF;
      }
    };
    std::uint32_t* out = &values_[v.first];
    if (v.listed) {
      const std::uint32_t* in = &listed_[r.line_next * r.listed + v.column];
      for (std::size_t k = 0; k < n; ++k) put(out + k * columns, in[k * r.listed]);
      continue;
    }
    // Copy k of the repeat holds the written value plus k + 1 steps.
    auto x = static_cast<std::uint32_t>((v.written + (r.done + 1) * v.step) & v.mask);
    for (std::size_t k = 0; k < n; ++k, x = (x + v.step) & v.mask)
      put(out + k * columns, v.count && x == 0 ? 65536 : x);
  }
  if (r.listed > 0) {
    r.line_next += n;
    r.line_copies -= n;
  }
  step.changed = {changed_.data(), r.changed};
  step.values = {values_.data(), n * r.changed};
  const std::uint64_t start = r.start + r.done * r.period;
  r.done += n;
  if (clock_ == kUnitsPerSecond) {
    // Trace times are virtual times: every copy lies the period after the one before.
    step.block = {copy_.data(), r.lines};
    step.copies = n;
    step.first = start;
    step.period = r.period;
    return;
  }
  const VTime first = virtual_time(start, {});
  for (std::size_t i = 0; i < r.lines; ++i)
    copy_[i].time = virtual_time(start + (block_[i].at - block_[0].at), {}) - first;
  step.block = {copy_.data(), r.lines};
  step.copies = 1;
  step.first = first;
  step.period = 0;
}

}  // namespace pc
