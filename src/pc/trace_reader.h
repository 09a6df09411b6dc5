// SPDX-License-Identifier: GPL-3.0-or-later
// Reading a trace back from its text form, either form of it, a step at a time.
#pragma once
#include <array>
#include <cstdint>
#include <deque>
#include <istream>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "pc/text_lines.h"
#include "pc/trace.h"

namespace pc {

// A trace read back from its text form, times converted to virtual time, repeats written
// out.
struct ParsedTrace {
  std::vector<TraceEvent> events;  // the last one is the end event
  std::deque<std::string> names;   // storage for the names of mark events
};

// Thrown for a trace that cannot be read; what() is one line naming the line number.
struct TraceFormatError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// What a trace holds next: one event, or the copies of a repeated block. The events' times
// count from the start of their copy; copy k starts at first + k * period. Where the copies
// change values, `changed` holds the lines of the block whose values they change and copy k's
// value of line changed[i] is values[k * changed.size() + i] (a byte of a number over several
// lines is each line's own); the block holds the values of the lines as written.
struct TraceStep {
  std::span<const TraceEvent> block;
  std::uint64_t copies = 1;
  VTime first = 0;
  VTime period = 0;
  std::span<const std::uint8_t> changed{};
  std::span<const std::uint32_t> values{};
};

// Gives the events of a block the values of one copy, `values` pointing at that copy's.
[[gnu::always_inline]] inline void take_values(std::span<const std::uint8_t> changed,
                                               const std::uint32_t* values, TraceEvent* events) {
  for (const std::uint8_t line : changed) events[line].value = *values++;
}

// Reads a trace a step at a time, so that a trace of any length needs no more memory than a
// block of its text: a line longer than kMaxLine bytes, or one holding a byte no text has (NUL
// and the other control characters but tab and carriage return), is refused with its
// number. A read in a repeat's copies gives the value of the line it copies, since the form
// keeps none of theirs.
class TraceReader {
 public:
  static constexpr std::size_t kMaxLine = TextLines::kMaxLine;
  static constexpr std::size_t kMaxRepeatLines = 64;

  explicit TraceReader(std::istream& in) : lines_(in) {}
  // The next step; false once the end event was given, in the step before. Throws
  // TraceFormatError. The step's events and values, and a mark's name, stay valid until the
  // next call.
  bool next(TraceStep& step);
  // The same an event at a time, its time from the trace's start. Not to be mixed with the
  // steps.
  bool next(TraceEvent& event);

 private:
  // An event line as read, its time in the trace's own units.
  struct Line {
    TraceEvent event;
    std::uint64_t at = 0;
    std::string name;
  };
  // A value the copies of a repeat change, as its `step` or `list` word says: that of one
  // line, or a number over `bytes` out lines from `line` on, the low byte first.
  struct Varying {
    std::size_t line = 0;       // the first, from 0, and the step's first column for it
    std::size_t bytes = 0;      // 0 for the line's whole value
    std::uint32_t written = 0;  // the value as the block's lines hold it
    std::uint32_t step = 0;     // added at each copy, modulo the value's width
    std::uint32_t mask = 0;     // the value's width
    bool listed = false;        // each copy's value comes from the values lines
    std::size_t column = 0;     // ... the values line's at this place in each copy's values
    std::size_t first = 0;      // its first column in the step's values
    bool count = false;         // a count-down's count: 65536 is 0 to the steps, as in CX
  };
  // The repeat whose copies are being given: many a step under the machine's clock, else one
  // (the copies' times then do not all lie whole units apart).
  struct Repeat {
    std::size_t lines = 0;
    std::uint64_t count = 0;  // copies in all
    std::uint64_t done = 0;   // copies given so far
    std::uint64_t start = 0;  // trace time of copy 0
    std::uint64_t period = 0;
    std::size_t varying = 0;      // values the copies change
    std::size_t listed = 0;       // ... of which each copy's come from the values lines
    std::size_t changed = 0;      // lines whose values they change
    std::size_t line_copies = 0;  // copies of the values line read last not given yet
    std::size_t line_next = 0;    // the first of them, counted from the line's first copy
  };

  [[noreturn]] void fail(const std::string& why) const;
  static std::string shown(std::string_view word);
  bool raw_line(std::string_view& line);
  [[noreturn]] void not_text(unsigned char byte) const;
  void words_of(std::string_view line);
  bool next_line();
  void split(std::string_view line);
  static bool quick(std::string_view line, std::uint64_t& at, std::size_t& time_digits, TraceEvent& e,
                    std::string& name);
  bool is_comment() const { return words_ == 0 || word_[0].front() == '#'; }
  std::uint64_t number(std::string_view word, const char* what) const;
  std::uint64_t bounded(std::string_view text, const char* what, std::uint64_t max) const;
  void arity(std::size_t operands, bool bios_flag) const;
  VTime virtual_time(std::uint64_t at, std::string_view written) const;
  void parse_event(TraceEvent& e, std::string& name);
  void ended();
  // trace_repeats.cpp
  void start_repeat(std::uint64_t at, TraceStep& step);
  void read_changes(std::string_view words);
  std::uint64_t place(std::string_view word, std::size_t lines, Varying& v) const;
  void read_values();
  void next_copies(TraceStep& step);

  static constexpr std::size_t kMaxWords = 8;
  // The values of one step: as many copies' as fit.
  static constexpr std::size_t kMaxValues = 4096;
  // A values line's: it holds a value in every two bytes at most.
  static constexpr std::size_t kMaxLineValues = kMaxLine / 2 + 1;
  TextLines lines_;
  std::string_view line_;  // the line of the words
  std::array<std::string_view, kMaxWords> word_;
  std::size_t words_ = 0;  // words on the line, of which the first kMaxWords are in word_
  std::string_view last_word_;
  int number_ = 0;
  int version_ = 0;
  bool ended_ = false;
  std::uint64_t clock_ = 0;
  std::uint64_t last_ = 0;
  // The event lines since the last repeat line (or the start), the last kMaxRepeatLines of
  // them in a ring; a repeat copies its block out of it.
  std::array<Line, kMaxRepeatLines> recent_;
  std::size_t recent_count_ = 0;
  std::array<Line, kMaxRepeatLines> block_;
  std::array<TraceEvent, kMaxRepeatLines> copy_;  // the step's events
  Repeat repeat_;
  std::array<Varying, kMaxRepeatLines> varying_;
  std::array<std::size_t, kMaxRepeatLines> listed_varying_;  // what a copy's listed values are for
  std::array<std::uint8_t, kMaxRepeatLines> changed_;        // the lines they change
  std::array<std::uint32_t, kMaxLineValues> listed_;
  std::array<std::uint32_t, kMaxValues> values_;
  // Where next(TraceEvent&) is in the step it gives out, and the copy it is in.
  TraceStep step_;
  bool stepping_ = false;
  std::uint64_t step_copy_ = 0;
  std::size_t step_event_ = 0;
  std::array<TraceEvent, kMaxRepeatLines> step_events_;
};

// The whole trace at once (tests, and traces known to be short).
ParsedTrace read_trace(std::istream& in);

}  // namespace pc
