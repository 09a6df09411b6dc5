// SPDX-License-Identifier: GPL-3.0-or-later
// Running a program in a window on the user's display.
#include "frontends/window/window_run.h"

#include <unistd.h>

#include <cstdio>
#include <memory>

#include "desktop/live_run.h"
#include "desktop/signals.h"
#include "frontends/window/window_surface.h"
#include "pc/console.h"

namespace window {

int run_in_window(session::Session& session, const std::function<void()>& program,
                  const WindowOptions& options, desktop::LiveSound* sound) {
  std::unique_ptr<Display> display;
  try {
    display = std::make_unique<Display>(options);
  } catch (const NoDisplay& e) {
    std::fprintf(stderr, "vornaby: %s (without --window the demo runs in the terminal)\n", e.what());
    return 1;
  }
  desktop::install_signal_handlers({});
  pc::Console console = pc::Console::device_with_copy(STDOUT_FILENO);
  WindowSurface surface(*display);
  const int status = desktop::run_live(session, surface, sound, console, program);
  desktop::uninstall_signal_handlers();
  display.reset();
  return desktop::console_status(console, status);
}

}  // namespace window
