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
// count from the start of their copy; copy k starts at first + k * period.
struct TraceStep {
  std::span<const TraceEvent> block;
  std::uint64_t copies = 1;
  VTime first = 0;
  VTime period = 0;
};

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
  // TraceFormatError. The step's events, and a mark's name, stay valid until the next call.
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
  // A repeat under a clock other than the machine's, given a copy at a time: the copies'
  // times do not all lie whole units apart.
  struct Copies {
    std::size_t lines = 0;
    std::uint64_t left = 0;
    std::uint64_t start = 0;  // trace time of the next copy
    std::uint64_t period = 0;
  };

  [[noreturn]] void fail(const std::string& why) const;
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
  void start_repeat(std::uint64_t at, TraceStep& step);
  void next_copy(TraceStep& step);
  void ended();

  static constexpr std::size_t kMaxWords = 8;
  TextLines lines_;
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
  Copies copies_;
  // Where next(TraceEvent&) is in the step it gives out.
  TraceStep step_;
  bool stepping_ = false;
  std::uint64_t step_copy_ = 0;
  std::size_t step_event_ = 0;
};

// The whole trace at once (tests, and traces known to be short).
ParsedTrace read_trace(std::istream& in);

}  // namespace pc
