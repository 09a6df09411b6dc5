// vornaby [--cpu PRESET]: the demo in the terminal.
#include <CLI/CLI.hpp>
#include <memory>
#include <string>

#include "app/commands.h"
#include "app/cpu_option.h"
#include "app/demo.h"
#include "pc/machine.h"
#include "term/live_run.h"

namespace app {

namespace {

int run_live_demo(const pc::CpuPreset& cpu) {
  pc::Machine machine(cpu);
  return term::run_in_terminal(machine, [&machine] { demo_program(machine); });
}

}  // namespace

void add_demo(CLI::App& cli, Command& chosen) {
  auto cpu = std::make_shared<std::string>();
  add_cpu_option(cli, *cpu);
  chosen = [cpu] { return run_live_demo(cpu_named(*cpu)); };
}

}  // namespace app
