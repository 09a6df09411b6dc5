#include "pc/platform.h"

#include <stdexcept>

namespace pc {

namespace {
Machine* g_machine = nullptr;
}

Machine& machine() {
  if (!g_machine) throw std::logic_error("no emulated machine is bound");
  return *g_machine;
}

Bind::Bind(Machine& m) : previous_(g_machine) { g_machine = &m; }
Bind::~Bind() { g_machine = previous_; }

void exit_program(int status) { throw ProgramExit{status}; }

}  // namespace pc
