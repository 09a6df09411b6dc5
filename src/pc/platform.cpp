#include "pc/platform.h"

#include <stdexcept>

namespace pc {

namespace detail {
Machine* bound_machine = nullptr;
void no_machine_bound() { throw std::logic_error("no emulated machine is bound"); }
}  // namespace detail

Bind::Bind(Machine& m) : previous_(detail::bound_machine) { detail::bound_machine = &m; }
Bind::~Bind() { detail::bound_machine = previous_; }

void exit_program(int status) { throw ProgramExit{status}; }

}  // namespace pc
