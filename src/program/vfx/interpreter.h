// SPDX-License-Identifier: GPL-3.0-or-later
// Running an effect file's program on the emulated PC.
#pragma once
#include <cstdint>

#include "pc/vtime.h"
#include "program/vfx/parsed_file.h"

namespace vfx {

// The bounds of one run: a program that passes either stops with a RunError naming it.
struct Limits {
  std::uint64_t steps = 200'000'000;      // statements run, each pass of a loop counted too
  pc::VTime time = pc::from_ms(600'000);  // of virtual time from the start: 10 minutes
};

// Runs `program` on the machine bound to the platform interface, every statement through the
// tone library as the demo's own routines call it, and ends with the speaker silenced and
// interrupts enabled. Throws RunError at a division by zero, a tick count out of 0-255, a
// loop's step of 0, or a bound passed; the same program on the same machine runs the same
// way every time.
void run(const Program& program, const Limits& limits = {});

}  // namespace vfx
