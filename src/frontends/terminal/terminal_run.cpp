// SPDX-License-Identifier: GPL-3.0-or-later
// Running a program in the user's terminal, its standard output as DOS gives it.
#include "frontends/terminal/terminal_run.h"

#include <unistd.h>

#include <cstdio>
#include <memory>

#include "desktop/live_run.h"
#include "frontends/terminal/terminal.h"
#include "frontends/terminal/terminal_surface.h"
#include "pc/console.h"

namespace terminal {

int run_in_terminal(session::Session& session, const std::function<void()>& program,
                    desktop::LiveSound* sound) {
  std::unique_ptr<Terminal> terminal;
  try {
    terminal = std::make_unique<Terminal>();
  } catch (const NoTerminal& e) {
    std::fprintf(stderr,
                 "vornaby: %s (the commands list, play, render, spectrogram, trace, replay and headless need "
                 "none)\n",
                 e.what());
    return 1;
  }
  pc::Console console = isatty(STDOUT_FILENO) ? pc::Console{} : pc::Console{STDOUT_FILENO};
  TerminalSurface surface(*terminal);
  const int status = desktop::run_live(session, surface, sound, console, program);
  terminal->close(session.machine().screen());
  return desktop::console_status(console, status);
}

}  // namespace terminal
