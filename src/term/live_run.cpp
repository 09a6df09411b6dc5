#include "term/live_run.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "pc/console.h"
#include "pc/platform.h"
#include "term/signals.h"
#include "term/terminal.h"

namespace term {

namespace {

// The machine's host and console for the length of the run.
struct Attach {
  Attach(pc::Machine& m, pc::Host& host, pc::Console& console) : m_(m) {
    m_.set_host(&host);
    m_.set_console(&console);
  }
  ~Attach() {
    m_.set_host(nullptr);
    m_.set_console(nullptr);
  }
  pc::Machine& m_;
};

}  // namespace

int run_in_terminal(pc::Machine& machine, const std::function<void()>& program, LiveHost::SyncHook hook) {
  std::unique_ptr<Terminal> terminal;
  try {
    terminal = std::make_unique<Terminal>();
  } catch (const NoTerminal& e) {
    std::fprintf(stderr, "vornaby: %s (the commands headless, play, render, trace and list need none)\n",
                 e.what());
    return 1;
  }
  pc::Console console = isatty(STDOUT_FILENO) ? pc::Console{} : pc::Console{STDOUT_FILENO};
  LiveHost host(*terminal, std::move(hook));
  int status = 0;
  {
    Attach attach(machine, host, console);
    pc::Bind bind(machine);
    try {
      program();
      console.flush();
    } catch (const pc::ProgramExit& e) {
      status = e.status;
    } catch (const Interrupted& e) {
      status = e.exit_status();
    }
  }
  terminal->close(machine.screen());
  if (console.error() != 0) {
    std::fprintf(stderr, "vornaby: cannot write standard output: %s\n", std::strerror(console.error()));
    if (status == 0) status = 1;
  }
  return status;
}

}  // namespace term
