// SPDX-License-Identifier: GPL-3.0-or-later
// A live run of a program in a window on the user's display.
#pragma once
#include <functional>

#include "desktop/live_sound.h"
#include "frontends/window/display.h"
#include "session/session.h"

namespace window {

// Runs `program` in `session` in a window on the user's display, the program's standard
// output going to the process's (the window is the PC's screen, and goes when the program
// ends). With `sound` the run is paced by it; without, by the host clock. Returns the exit
// status: the program's (0 when it returns), 128 + the signal that stopped it, or 1 after
// one line on stderr when there is no display or standard output could not be written.
int run_in_window(session::Session& session, const std::function<void()>& program,
                  const WindowOptions& options, desktop::LiveSound* sound = nullptr);

}  // namespace window
