// SPDX-License-Identifier: GPL-3.0-or-later
#include "pc/replay.h"

namespace pc {

namespace {

void act(const TraceEvent& e, VTime origin, Machine& machine) {
  machine.jump_to(origin + e.time);
  switch (e.type) {
    case TraceEvent::Type::out:
      machine.bus_out(e.port, static_cast<std::uint8_t>(e.value));
      break;
    case TraceEvent::Type::in:
      machine.bus_in(e.port);
      break;
    case TraceEvent::Type::cli:
    case TraceEvent::Type::sti:
    case TraceEvent::Type::spin:
    case TraceEvent::Type::bios:
    case TraceEvent::Type::mark:
    case TraceEvent::Type::end:
      break;
  }
}

}  // namespace

VTime replay(const ParsedTrace& trace, Machine& machine) {
  const VTime origin = machine.now();
  for (const TraceEvent& e : trace.events) act(e, origin, machine);
  return machine.now();
}

VTime replay(TraceReader& trace, Machine& machine) {
  const VTime origin = machine.now();
  for (TraceEvent e; trace.next(e);) act(e, origin, machine);
  return machine.now();
}

}  // namespace pc
