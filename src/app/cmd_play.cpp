// vornaby play NAME... [--cpu PRESET]: effects through the sound card, one after another.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/commands.h"
#include "app/cpu_option.h"
#include "app/effect_list.h"
#include "app/render.h"
#include "audio/device_sink.h"

namespace app {

namespace {

struct PlayOptions {
  std::vector<std::string> names;
  std::string cpu;
};

int play(const PlayOptions& o) {
  std::vector<const effects::Item*> items;
  if (!resolve_playable(o.names, items)) return 2;
  std::unique_ptr<audio::DeviceSink> device;
  try {
    device = std::make_unique<audio::DeviceSink>();
  } catch (const std::runtime_error& e) {
    std::fprintf(stderr, "vornaby: cannot play: %s\n", e.what());
    return 1;
  }
  // The ring fills and write() sleeps, so rendering keeps just ahead of the card.
  for (const effects::Item* item : items)
    render_routine(
        item->routine, [&device](std::span<const float> s) { device->write(s); }, cpu_named(o.cpu));
  const bool lost = device->lost();
  device->close();
  if (lost) {
    std::fprintf(stderr, "vornaby: the sound card went away during play\n");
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
