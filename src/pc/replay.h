// SPDX-License-Identifier: GPL-3.0-or-later
// Playing a recorded trace back into a machine.
#pragma once
#include "pc/machine.h"
#include "pc/trace_reader.h"

namespace pc {

// Plays a trace into a machine: the clock jumps to each event's time (from the machine's
// present time) and the port accesses reach the devices at exactly that time. Values read
// are those of this machine; the recorded ones are ignored. The interrupt flag, count-downs
// and calls only document the run: the times already hold what they cost. Returns the time
// of the end.
VTime replay(const ParsedTrace& trace, Machine& machine);
// The same, event by event as the reader gives them.
VTime replay(TraceReader& trace, Machine& machine);

}  // namespace pc
