// SPDX-License-Identifier: GPL-3.0-or-later
// The platform interface's calls, each on the calling thread's machine.
#include "pc/platform.h"

#include <stdexcept>

#include "pc/console.h"

namespace pc {

namespace detail {
constinit thread_local Machine* bound_machine = nullptr;
void no_machine_bound() { throw std::logic_error("no emulated machine is bound"); }
}  // namespace detail

Bind::Bind(Machine& m) : previous_(detail::bound_machine) { detail::bound_machine = &m; }
Bind::~Bind() { detail::bound_machine = previous_; }

void console_write(std::string_view text) {
  Machine& m = machine();
  if (Console* c = m.console()) {
    c->write(m, text);
  } else {
    Console device;
    device.write(m, text);
  }
}

void exit_program(int status) {
  // The run time's exit flushes standard output; what a full disk or a closed pipe refused
  // stays pending in the console for the caller to report.
  if (detail::bound_machine && detail::bound_machine->console()) detail::bound_machine->console()->flush();
  throw ProgramExit{status};
}

}  // namespace pc
