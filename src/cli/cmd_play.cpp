// vornaby play NAME... [--cpu PRESET]: effects through the sound card, one after another.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/cpu_option.h"
#include "cli/effect_list.h"
#include "cli/stop_signals.h"
#include "desktop/live_play.h"

namespace cli {

namespace {

struct PlayOptions {
  std::vector<std::string> names;
  std::string cpu;
};

int play(const PlayOptions& o) {
  std::vector<const effects::Item*> items;
  if (!resolve_playable(o.names, items)) return 2;
  StopBetweenBlocks stop;
  desktop::LivePlay played;
  try {
    played = desktop::play_live(items, cpu_named(o.cpu));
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
  return 0;
}

}  // namespace

void add_play(CLI::App& cli, Command& chosen) {
  auto o = std::make_shared<PlayOptions>();
  CLI::App* cmd = cli.add_subcommand("play", "Play effects through the sound card, one after another");
  cmd->add_option("NAME", o->names, "Routines (swanson) or labels (SwansoN)")->required();
  add_cpu_option(*cmd, o->cpu);
  cmd->callback([&chosen, o] { chosen = [o] { return play(*o); }; });
}

}  // namespace cli
