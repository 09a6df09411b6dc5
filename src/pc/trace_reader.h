// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdint>
#include <deque>
#include <istream>
#include <stdexcept>
#include <string>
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

ParsedTrace read_trace(std::istream& in);

}  // namespace pc
