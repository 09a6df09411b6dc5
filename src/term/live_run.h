#pragma once
#include <functional>

#include "pc/machine.h"
#include "term/live_host.h"

namespace term {

// Runs `program` on `machine` in the user's terminal, bound to the platform interface, with
// standard output as DOS gives it: the console device on the emulated screen when stdout is
// the terminal, else the file or pipe, flushed at exit. Returns the exit status: the
// program's (0 when it returns), 128 + the signal that stopped it, or 1 after one line on
// stderr when there is no terminal or standard output could not be written.
int run_in_terminal(pc::Machine& machine, const std::function<void()>& program, LiveHost::SyncHook hook = {});

}  // namespace term
