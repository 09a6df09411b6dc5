// SPDX-License-Identifier: GPL-3.0-or-later
// A live front end's run: the live loop and the console attached, detached however it ends.
#pragma once
#include <functional>

#include "desktop/live_sound.h"
#include "desktop/live_surface.h"
#include "pc/console.h"
#include "session/session.h"

namespace desktop {

// Runs `program` in `session` live on `surface`, paced by `sound` (by the host clock without
// one), the program's standard output on `console`. Returns the program's exit status, 0
// when the user left it early, or 128 + the signal that stopped it.
int run_live(session::Session& session, LiveSurface& surface, LiveSound* sound, pc::Console& console,
             const std::function<void()>& program);

// After the front end has given the screen back: one line on stderr when standard output
// could not be written, and `status`, or 1 for it when it was 0.
int console_status(const pc::Console& console, int status);

}  // namespace desktop
