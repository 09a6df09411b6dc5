// SPDX-License-Identifier: GPL-3.0-or-later
// What paces an effect routine, and its length, found by running it without sound.
#pragma once
#include <functional>
#include <vector>

#include "pc/cpu_preset.h"
#include "pc/vtime.h"

namespace session {

// What sets the pace of an effect routine, as seen from what it does on the machine.
struct Pacing {
  bool count_downs = false;  // count-down loops of the processor
  bool timer_waits = false;  // waits of one millisecond or more against the timer
  bool empty_waits = false;  // waits of no length: as long as the calls around them take
  bool clock_ticks = false;  // ticks of the BIOS clock
  bool bell = false;         // the console's bell, sounded by the BIOS
  pc::VTime length = 0;      // from the routine's call to its return
};

// What paces a routine in the words `list` and `info` show, in this order: timer, zero-waits,
// processor, clock-ticks, bell.
std::vector<const char*> timing_words(const Pacing& pacing);

// Runs `routine` as a fresh demo run would meet it, on `cpu`, in virtual time and without
// sound; the waits run as fast as untraced, so the whole catalogue takes well under a second.
// What the routine throws goes on to the caller.
Pacing pace_routine(const std::function<void()>& routine, const pc::CpuPreset& cpu = pc::default_cpu());

}  // namespace session
