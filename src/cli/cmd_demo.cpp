// SPDX-License-Identifier: GPL-3.0-or-later
// vornaby [--cpu PRESET]: the demo in the terminal, with sound.
#include <CLI/CLI.hpp>
#include <cstdio>

#include "cli/commands.h"
#include "cli/global_options.h"
#include "desktop/live_audio.h"
#include "frontends/terminal/terminal_run.h"
#include "program/shell/program.h"
#include "session/session.h"

namespace cli {

namespace {

int run_live_demo(const GlobalOptions& globals) {
  session::Session session(*globals.values().cpu);
  desktop::LiveAudio sound;
  sound.attach(session, globals.speaker_stage());
  // Without a card the demo says so under its screen as soon as it knows, and again at the end.
  const int status = terminal::run_in_terminal(session, shell::demo, &sound);
  sound.finish();
  if (!sound.notice().empty()) std::fprintf(stderr, "vornaby: %s\n", sound.notice().c_str());
  globals.report_clipping(session.clipped());
  return status;
}

}  // namespace

void add_demo(CLI::App&, Command& chosen, const GlobalOptions& globals) {
  chosen = [&globals] { return run_live_demo(globals); };
}

}  // namespace cli
