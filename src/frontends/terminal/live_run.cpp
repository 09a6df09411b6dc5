// SPDX-License-Identifier: GPL-3.0-or-later
#include "frontends/terminal/live_run.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "desktop/signals.h"
#include "frontends/terminal/terminal.h"
#include "pc/console.h"

namespace term {

int run_in_terminal(session::Session& session, const std::function<void()>& program, LiveHost::SyncHook hook,
                    std::function<std::string()> notice) {
  std::unique_ptr<Terminal> terminal;
  try {
    terminal = std::make_unique<Terminal>();
  } catch (const NoTerminal& e) {
    std::fprintf(stderr, "vornaby: %s (the commands headless, play, render, trace and list need none)\n",
                 e.what());
    return 1;
  }
  pc::Console console = isatty(STDOUT_FILENO) ? pc::Console{} : pc::Console{STDOUT_FILENO};
  if (hook && notice)
    hook = [&terminal, hook = std::move(hook), notice = std::move(notice)](pc::Machine& machine) {
      hook(machine);
      terminal->set_notice(notice());
    };
  LiveHost host(*terminal, std::move(hook));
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
  terminal->close(session.machine().screen());
  if (console.error() != 0) {
    std::fprintf(stderr, "vornaby: cannot write standard output: %s\n", std::strerror(console.error()));
    if (status == 0) status = 1;
  }
  return status;
}

}  // namespace term
