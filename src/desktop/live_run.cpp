// SPDX-License-Identifier: GPL-3.0-or-later
// A live front end's run: the live loop and the console attached, then detached.
#include "desktop/live_run.h"

#include <cstdio>
#include <cstring>

#include "desktop/live_loop.h"
#include "desktop/signals.h"

namespace desktop {

int run_live(session::Session& session, LiveSurface& surface, LiveSound* sound, pc::Console& console,
             const std::function<void()>& program) {
  LiveLoop loop(surface, sound);
  session.attach(loop);
  session.set_console(&console);
  int status = 0;
  try {
    status = session.run(program);
    console.flush();
  } catch (const Interrupted& e) {
    status = e.exit_status();
  } catch (const LeftEarly&) {
    status = 0;
  }
  session.detach();
  session.set_console(nullptr);
  return status;
}

int console_status(const pc::Console& console, int status) {
  if (console.error() == 0) return status;
  std::fprintf(stderr, "vornaby: cannot write standard output: %s\n", std::strerror(console.error()));
  return status == 0 ? 1 : status;
}

}  // namespace desktop
