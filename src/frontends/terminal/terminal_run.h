// SPDX-License-Identifier: GPL-3.0-or-later
// A live run of a program in the user's terminal.
#pragma once
#include <functional>

#include "desktop/live_sound.h"
#include "session/session.h"

namespace terminal {

// Runs `program` in `session` in the user's terminal, with standard output as DOS gives it:
// the console device on the emulated screen when stdout is the terminal, else the file or
// pipe, flushed at exit. With `sound` the run is paced by it, and what it says of itself (no
// sound card) shows on the line under the screen; without, by the host clock.
// Returns the exit status: the program's (0 when it returns), 128 + the signal that stopped
// it, or 1 after one line on stderr when there is no terminal or standard output could not
// be written.
int run_in_terminal(session::Session& session, const std::function<void()>& program,
                    desktop::LiveSound* sound = nullptr);

}  // namespace terminal
