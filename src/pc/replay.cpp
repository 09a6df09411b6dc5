// SPDX-License-Identifier: GPL-3.0-or-later
// A trace played into a machine: its accesses at their times, a repeated timer reading once.
#include "pc/replay.h"

#include <algorithm>
#include <array>

namespace pc {

namespace {

// The clock goes to an access's time, and to the end; the events that only document the run
// leave it where it is, since nothing happens at their time but what the next jump does on
// its way, at the same times (interrupts and sync points come at times of their own).
[[gnu::always_inline]] inline void act(const TraceEvent& e, VTime at, Machine& machine) {
  switch (e.type) {
    case TraceEvent::Type::out:
      machine.jump_to(at);
      machine.bus_out(e.port, static_cast<std::uint8_t>(e.value));
      break;
    case TraceEvent::Type::in:
      machine.jump_to(at);
      machine.bus_in(e.port);
      break;
    case TraceEvent::Type::end:
      machine.jump_to(at);
      break;
    case TraceEvent::Type::cli:
    case TraceEvent::Type::sti:
    case TraceEvent::Type::spin:
    case TraceEvent::Type::bios:
    case TraceEvent::Type::mark:
      break;
  }
}

// Whether the copies of a repeated block after the first leave the machine as the first
// left it, so that only their time passes, which the next access's jump goes through on its
// way (the same interrupts, the same sync points): a block the devices see nothing of, or
// the timer reading of a wait's poll, the latch command for counter 0 and the reads of both
// bytes of its count, where counter 0 is read that way and has nothing latched yet.
bool copies_change_nothing(std::span<const TraceEvent> block, Machine& machine) {
  constexpr std::uint16_t kCounter0 = Machine::kPitPort, kControl = Machine::kPitPort + 3;
  int reading = 0;  // steps of the timer reading seen: latch, low byte, high byte
  for (const TraceEvent& e : block) {
    if (e.type != TraceEvent::Type::out && e.type != TraceEvent::Type::in) continue;
    const bool next_step =
        reading == 0 ? e.type == TraceEvent::Type::out && e.port == kControl && (e.value & 0xF0) == 0
                     : reading < 3 && e.type == TraceEvent::Type::in && e.port == kCounter0;
    if (!next_step) return false;
    ++reading;
  }
  return reading == 0 || (reading == 3 && machine.pit().reads_latched_count(0));
}

}  // namespace

VTime replay(const ParsedTrace& trace, Machine& machine) {
  const VTime origin = machine.now();
  for (const TraceEvent& e : trace.events) act(e, origin + e.time, machine);
  return machine.now();
}

VTime replay(TraceReader& trace, Machine& machine) {
  const VTime origin = machine.now();
  std::array<TraceEvent, TraceReader::kMaxRepeatLines> events;
  for (TraceStep step; trace.next(step);) {
    VTime start = origin + step.first;
    const bool outs_change =
        std::any_of(step.changed.begin(), step.changed.end(),
                    [&step](std::uint8_t line) { return step.block[line].type == TraceEvent::Type::out; });
    if (outs_change) {
      // The block with each copy's values: its shape is run as it stands, its values given.
      std::copy(step.block.begin(), step.block.end(), events.begin());
      const std::size_t changed = step.changed.size();
      const auto copies = static_cast<std::size_t>(step.copies);  // as many as its values hold
      for (std::size_t copy = 0; copy < copies; ++copy, start += step.period) {
        take_values(step.changed, &step.values[copy * changed], events.data());
        for (std::size_t i = 0; i < step.block.size(); ++i) act(events[i], start + events[i].time, machine);
      }
      continue;
    }
    const std::uint64_t copies =
        step.copies > 1 && copies_change_nothing(step.block, machine) ? 1 : step.copies;
    for (std::uint64_t copy = 0; copy < copies; ++copy, start += step.period)
      for (const TraceEvent& e : step.block) act(e, start + e.time, machine);
  }
  return machine.now();
}

}  // namespace pc
