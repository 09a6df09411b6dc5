// SPDX-License-Identifier: GPL-3.0-or-later
// The programs that run on the emulated PC: the run time's start-up code and the demo.
#include "program/shell/program.h"

#include "pc/platform.h"
#include "program/shell/shell.h"
#include "program/tones/tone.h"

namespace shell {

void start_up() {
  tones::start_program();
  tones::calibrate_wait();
  pc::Machine& machine = pc::machine();
  const pc::VTime edge = (machine.now() / pc::kUnitsPerPitClock + 1) * pc::kUnitsPerPitClock;
  machine.idle_until(edge);
}

void demo() {
  start_up();
  entry();
}

}  // namespace shell
