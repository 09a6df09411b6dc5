// vornaby [--cpu PRESET]: the demo in the terminal, with sound.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <memory>
#include <string>

#include "app/commands.h"
#include "app/cpu_option.h"
#include "app/demo.h"
#include "app/live_audio.h"
#include "pc/machine.h"
#include "term/live_run.h"

namespace app {

namespace {

int run_live_demo(const pc::CpuPreset& cpu) {
  pc::Machine machine(cpu);
  LiveAudio sound(machine);
  const int status = term::run_in_terminal(
      machine, [&machine] { demo_program(machine); }, [&sound](pc::Machine&) { sound.sync(); });
  sound.finish();
  if (!sound.notice().empty()) std::fprintf(stderr, "vornaby: %s\n", sound.notice().c_str());
  return status;
}

}  // namespace

void add_demo(CLI::App& cli, Command& chosen) {
  auto cpu = std::make_shared<std::string>();
  add_cpu_option(cli, *cpu);
  cli.footer("With no subcommand, vornaby runs the demo in the terminal, with sound.");
  chosen = [cpu] { return run_live_demo(cpu_named(*cpu)); };
}

}  // namespace app
