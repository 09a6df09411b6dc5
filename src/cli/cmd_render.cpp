// SPDX-License-Identifier: GPL-3.0-or-later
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
#include "cli/effect_list.h"
#include "cli/global_options.h"
#include "cli/output_paths.h"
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
  std::string format;  // empty: not given
};

// Returns the samples the loudspeaker stage held at full scale.
std::uint64_t render_to(const effects::Item& item, const std::string& path, const GlobalValues& g) {
  desktop::FileSink sink(path);
  const session::Rendered rendered = session::render_routine(
      item.routine, sink, *g.cpu,
      {.speaker = g.speaker, .volume_db = g.volume_db, .on_sync = desktop::throw_if_stopped});
  sink.close();
  return rendered.clipped;
}

// Where each item goes: into the folder `o.output` under its routine's name, or, for one
// item and a name that is not a folder, into that file.
std::vector<std::string> destinations(const RenderOptions& o, const std::vector<const effects::Item*>& items,
                                      bool& to_folder) {
  const std::string* format = o.format.empty() ? nullptr : &o.format;
  to_folder = items.size() > 1 || o.all || fs::is_directory(o.output) || o.output.ends_with('/');
  if (!to_folder) {
    require_audio_name("-o", o.output, format);
    return {o.output};
  }
  if (fs::exists(o.output) && !fs::is_directory(o.output))
    throw UsageError("-o \"" + o.output + "\" is a file; several effects need a folder");
  // A folder to be made under an audio file's name is a file name mistaken.
  if (const auto type = audio_type(o.output); type && !fs::exists(o.output))
    throw UsageError("-o \"" + o.output + "\" is a ." + *type + " name; several effects need a folder");
  std::vector<std::string> paths;
  for (const effects::Item* item : items)
    paths.push_back(
        (fs::path(o.output) / (std::string(item->routine_name) + "." + (format ? *format : "wav"))).string());
  return paths;
}

int render(const RenderOptions& o, const GlobalOptions& globals) {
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
  bool to_folder = false;
  const std::vector<std::string> paths = destinations(o, items, to_folder);
  StopBetweenBlocks stop;
  try {
    if (to_folder) {
      std::error_code ec;
      fs::create_directories(o.output, ec);
      if (ec)
        throw std::runtime_error("cannot make the folder " + pc::printable(o.output) + ": " + ec.message());
    }
    Progress progress(STDERR_FILENO, to_folder ? items.size() : 0);
    std::uint64_t clipped = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (to_folder) progress.start(effects::effect_name(*items[i]), i);
      clipped += render_to(*items[i], paths[i], globals.values());
    }
    progress.clear();
    globals.report_clipping(clipped);
  } catch (const std::runtime_error& e) {
    std::fprintf(stderr, "vornaby: %s\n", e.what());
    return 1;
  } catch (const desktop::Interrupted& e) {
    return e.exit_status();
  }
  return 0;
}

}  // namespace

void add_render(CLI::App& cli, Command& chosen, GlobalOptions& globals) {
  auto o = std::make_shared<RenderOptions>();
  CLI::App* cmd = cli.add_subcommand("render", "Write effects to WAV or FLAC files (48 kHz, 16-bit, mono)");
  CLI::Option* names = cmd->add_option("NAME", o->names, "Routines (swanson) or labels (SwansoN)");
  CLI::Option* all = cmd->add_flag("--all", o->all, "Every routine, one file each, named after it");
  names->excludes(all);
  cmd->add_option("-o,--output", o->output,
                  "One name: the file (.wav or .flac), or an existing folder to write it into under its "
                  "routine's name; several names or --all: the folder for them, made if need be")
      ->required();
  cmd->add_option("--format", o->format,
                  "File type in a folder (wav when not given); a file's name must agree")
      ->check(CLI::IsMember({"wav", "flac"}));
  globals.add_to(*cmd, kRunsMachine | kMakesSound);
  cmd->callback([&chosen, &globals, o] {
    if (o->names.empty() && !o->all) throw CLI::RequiredError("NAME or --all");
    require_name("-o", o->output);
    chosen = [&globals, o] { return render(*o, globals); };
  });
}

}  // namespace cli
