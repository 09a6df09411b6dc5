// vornaby render NAME -o FILE | render NAME... -o DIR | render --all -o DIR: effects written
// to WAV or FLAC files.
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/cpu_option.h"
#include "cli/effect_list.h"
#include "cli/progress.h"
#include "cli/stop_signals.h"
#include "desktop/file_sink.h"
#include "desktop/signals.h"
#include "pc/printable.h"
#include "program/effects/names.h"
#include "session/render.h"

namespace cli {

namespace {

namespace fs = std::filesystem;

struct RenderOptions {
  std::vector<std::string> names;
  bool all = false;
  std::string output;
  std::string format = "wav";
  std::string cpu;
};

void render_to(const effects::Item& item, const std::string& path, const pc::CpuPreset& cpu) {
  desktop::FileSink sink(path);
  session::render_routine(item.routine, sink, cpu, desktop::throw_if_stopped);
  sink.close();
}

int render(const RenderOptions& o) {
  std::vector<const effects::Item*> items;
  if (o.all) {
    // One file per routine name: items that share code but not a name each get theirs.
    std::set<std::string> seen;
    for (const effects::Pulldown& p : effects::catalogue())
      for (const effects::Item& item : p.items)
        if (item.routine && seen.insert(item.routine_name).second) items.push_back(&item);
  } else if (!resolve_playable(o.names, items)) {
    return 2;
  }
  const bool to_dir = o.all || items.size() > 1;
  StopBetweenBlocks stop;
  try {
    if (to_dir) {
      std::error_code ec;
      fs::create_directories(o.output, ec);
      if (ec)
        throw std::runtime_error("cannot make the folder " + pc::printable(o.output) + ": " + ec.message());
      Progress progress(STDERR_FILENO, items.size());
      for (std::size_t i = 0; i < items.size(); ++i) {
        progress.start(effects::effect_name(*items[i]), i);
        render_to(*items[i],
                  (fs::path(o.output) / (std::string(items[i]->routine_name) + "." + o.format)).string(),
                  cpu_named(o.cpu));
      }
    } else {
      render_to(*items.front(), o.output, cpu_named(o.cpu));
    }
  } catch (const std::runtime_error& e) {
    std::fprintf(stderr, "vornaby: %s\n", e.what());
    return 1;
  } catch (const desktop::Interrupted& e) {
    return e.exit_status();
  }
  return 0;
}

}  // namespace

void add_render(CLI::App& cli, Command& chosen) {
  auto o = std::make_shared<RenderOptions>();
  CLI::App* cmd = cli.add_subcommand("render", "Write effects to WAV or FLAC files (48 kHz, 16-bit, mono)");
  CLI::Option* names = cmd->add_option("NAME", o->names, "Routines (swanson) or labels (SwansoN)");
  CLI::Option* all = cmd->add_flag("--all", o->all, "Every routine, one file each, named after it");
  names->excludes(all);
  cmd->add_option("-o,--output", o->output,
                  "One name: the file (.wav or .flac); several names or --all: the folder for them")
      ->required();
  cmd->add_option("--format", o->format, "File type in a folder")->check(CLI::IsMember({"wav", "flac"}));
  add_cpu_option(*cmd, o->cpu);
  cmd->callback([&chosen, o] {
    if (o->names.empty() && !o->all) throw CLI::RequiredError("NAME or --all");
    chosen = [o] { return render(*o); };
  });
}

}  // namespace cli
