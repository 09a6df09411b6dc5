// SPDX-License-Identifier: GPL-3.0-or-later
// vornaby trace NAME|FILE [--full] [--cpu PRESET]: what the emulated hardware saw of one effect.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/effect_source.h"
#include "cli/global_options.h"
#include "pc/trace_writer.h"
#include "program/shell/program.h"
#include "session/session.h"
#include "session/traced.h"

namespace cli {

namespace {

struct TraceOptions {
  std::string name;
  bool full = false;
};

int trace(const TraceOptions& o, const pc::CpuPreset& cpu) {
  std::vector<Effect> resolved;
  if (!resolve_effects({o.name}, cpu, resolved)) return 2;
  const Effect& effect = resolved.front();
  if (!o.full) {
    std::fputs(session::summarize_routine(effect.routine, cpu).format().c_str(), stdout);
  } else {
    session::Session session(cpu);
    shell::start_up();
    pc::TraceWriter writer(std::cout);
    session::run_traced(session.machine(), effect.routine, writer);
    std::cout.flush();
  }
  return std::fflush(stdout) == 0 && std::cout.good() ? 0 : 1;
}

}  // namespace

void add_trace(CLI::App& cli, Command& chosen, GlobalOptions& globals) {
  auto o = std::make_shared<TraceOptions>();
  CLI::App* cmd = cli.add_subcommand("trace", "Print what the emulated timer and speaker saw of one effect");
  cmd->add_option("NAME", o->name, "Routine (swanson), label (SwansoN) or effect file (FILE.vfx)")
      ->required();
  cmd->add_flag("--full", o->full, "The whole trace in the replayable text form instead of the summary");
  globals.add_to(*cmd, kRunsMachine);
  cmd->callback(
      [&chosen, &globals, o] { chosen = [&globals, o] { return trace(*o, *globals.values().cpu); }; });
}

}  // namespace cli
