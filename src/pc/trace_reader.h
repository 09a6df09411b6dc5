// SPDX-License-Identifier: GPL-3.0-or-later
// Reading a trace back from its text form, a line at a time.
#pragma once
#include <cstdint>
#include <deque>
#include <istream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "pc/trace.h"

namespace pc {

// A trace read back from its text form, times converted to virtual time.
struct ParsedTrace {
  std::vector<TraceEvent> events;  // the last one is the end event
  std::deque<std::string> names;   // storage for the names of mark events
};

// Thrown for a trace that cannot be read; what() is one line naming the line number.
struct TraceFormatError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Reads a trace event by event, so that a trace of any length needs no more memory than a
// line: a line longer than kMaxLine bytes, or one holding a byte no text has (NUL and the
// other control characters but tab and carriage return), is refused with its number.
class TraceReader {
 public:
  static constexpr std::size_t kMaxLine = 4096;

  explicit TraceReader(std::istream& in) : in_(in) {}
  // The next event; false once the end event was read, which the one before returned.
  // Throws TraceFormatError. A mark's name stays valid until the next call.
  bool next(TraceEvent& event);

 private:
  [[noreturn]] void fail(const std::string& why) const;
  bool read_line();
  std::uint64_t number(std::string_view word, const char* what) const;
  std::uint64_t bounded(std::string_view text, const char* what, std::uint64_t max) const;
  void arity(std::size_t operands, bool bios_flag) const;
  void parse_event(TraceEvent& e);

  std::istream& in_;
  std::string line_;
  std::vector<std::string_view> words_;
  std::string name_;
  int number_ = 0;
  bool header_ = false;
  bool ended_ = false;
  std::uint64_t clock_ = 0;
  std::uint64_t last_ = 0;
};

// The whole trace at once (tests, and traces known to be short).
ParsedTrace read_trace(std::istream& in);

}  // namespace pc
