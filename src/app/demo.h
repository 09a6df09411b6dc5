#pragma once
#include "pc/machine.h"

namespace app {

// The demo as DOS runs it on `machine` (bound with pc::Bind): the run time's start-up code,
// then the entry routine. Ends only by throwing pc::ProgramExit, or whatever the host throws.
[[noreturn]] void demo_program(pc::Machine& machine);

// Runs demo_program and returns its exit status.
int run_demo(pc::Machine& machine);

}  // namespace app
