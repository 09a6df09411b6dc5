// vornaby [--cpu PRESET]: the demo in the terminal, with sound.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <memory>
#include <string>

#include "cli/commands.h"
#include "cli/cpu_option.h"
#include "desktop/live_audio.h"
#include "frontends/terminal/live_run.h"
#include "program/shell/program.h"
#include "session/session.h"

namespace cli {

namespace {

int run_live_demo(const pc::CpuPreset& cpu) {
  session::Session session(cpu);
  desktop::LiveAudio sound;
  session.sound_to(sound);
  const int status =
      term::run_in_terminal(session, shell::demo, [&sound](pc::Machine& machine) { sound.sync(machine); });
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

}  // namespace cli
