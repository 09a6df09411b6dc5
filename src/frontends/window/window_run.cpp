// SPDX-License-Identifier: GPL-3.0-or-later
#include "frontends/window/window_run.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "desktop/signals.h"
#include "pc/console.h"

namespace window {

int run_in_window(session::Session& session, const std::function<void()>& program,
                  const WindowOptions& options, WindowHost::SyncHook hook) {
  std::unique_ptr<Display> display;
  try {
    display = std::make_unique<Display>(options);
  } catch (const NoDisplay& e) {
    std::fprintf(stderr, "vornaby: %s (without --window the demo runs in the terminal)\n", e.what());
    return 1;
  }
  desktop::install_signal_handlers({});
  pc::Console console = pc::Console::device_with_copy(STDOUT_FILENO);
  WindowHost host(*display, std::move(hook));
  session.attach(host);
  session.set_console(&console);
  int status = 0;
  try {
    status = session.run(program);
    console.flush();
  } catch (const desktop::Interrupted& e) {
    status = e.exit_status();
  }
  session.detach();
  session.set_console(nullptr);
  desktop::uninstall_signal_handlers();
  display.reset();
  if (console.error() != 0) {
    std::fprintf(stderr, "vornaby: cannot write standard output: %s\n", std::strerror(console.error()));
    if (status == 0) status = 1;
  }
  return status;
}

}  // namespace window
