// vornaby play NAME... [--cpu PRESET]: effects through the sound card, one after another.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/commands.h"
#include "app/cpu_option.h"
#include "app/effect_list.h"
#include "app/live_play.h"

namespace app {

namespace {

struct PlayOptions {
  std::vector<std::string> names;
  std::string cpu;
};

int play(const PlayOptions& o) {
  std::vector<const effects::Item*> items;
  if (!resolve_playable(o.names, items)) return 2;
  const LivePlay played = play_live(items, cpu_named(o.cpu));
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

}  // namespace app
