#include "app/demo.h"

#include "app/effect_runner.h"
#include "pc/platform.h"
#include "shell/shell.h"

namespace app {

void demo_program(pc::Machine& machine) {
  start_demo(machine);
  shell::entry();
}

int run_demo(pc::Machine& machine) {
  try {
    demo_program(machine);
  } catch (const pc::ProgramExit& e) {
    return e.status;
  }
}

}  // namespace app
