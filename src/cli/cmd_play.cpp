// SPDX-License-Identifier: GPL-3.0-or-later
// vornaby play NAME|FILE... [--cpu PRESET]: effects through the sound card, one after another.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/effect_source.h"
#include "cli/global_options.h"
#include "cli/stop_signals.h"
#include "desktop/live_play.h"

namespace cli {

namespace {

struct PlayOptions {
  std::vector<std::string> names;
};

int play(const PlayOptions& o, const GlobalOptions& globals) {
  std::vector<Effect> resolved;
  if (!resolve_effects(o.names, *globals.values().cpu, resolved)) return 2;
  StopBetweenBlocks stop;
  desktop::LivePlay played;
  try {
    played = desktop::play_live(
        [&resolved] {
          for (const Effect& effect : resolved) effect.routine();
        },
        *globals.values().cpu, globals.speaker_stage());
  } catch (const desktop::Interrupted& e) {
    return e.exit_status();
  }
  if (!played.opened) {
    std::fprintf(stderr, "vornaby: cannot play: %s\n", played.notice.c_str());
    return 1;
  }
  // The card went away: the effects went on to their end in silence.
  if (!played.notice.empty()) {
    std::fprintf(stderr, "vornaby: %s\n", played.notice.c_str());
    return 1;
  }
  globals.report_clipping(played.clipped);
  return 0;
}

}  // namespace

void add_play(CLI::App& cli, Command& chosen, GlobalOptions& globals) {
  auto o = std::make_shared<PlayOptions>();
  CLI::App* cmd = cli.add_subcommand("play", "Play effects through the sound card, one after another");
  cmd->add_option("NAME", o->names, "Routines (swanson), labels (SwansoN) or effect files (FILE.vfx)")
      ->required();
  globals.add_to(*cmd, kRunsMachine | kMakesSound);
  cmd->callback([&chosen, &globals, o] { chosen = [&globals, o] { return play(*o, globals); }; });
}

}  // namespace cli
