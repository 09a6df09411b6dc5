// SPDX-License-Identifier: GPL-3.0-or-later
// vornaby spectrogram NAME|FILE -o FILE.png: a picture of an effect's sound over time and
// frequency.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/effect_source.h"
#include "cli/global_options.h"
#include "cli/output_paths.h"
#include "cli/stop_signals.h"
#include "desktop/output_file.h"
#include "dsp/format.h"
#include "picture/png_file.h"
#include "picture/spectrogram_chart.h"
#include "session/render.h"

namespace cli {

namespace {

struct SpectrogramOptions {
  std::string name;
  std::string output;
};

// "SwansoN  fx_swanson  (Voodoo)  0.961 s on 486dx2-66, cone speaker"
std::string title_of(const Effect& effect, double seconds, const GlobalValues& g) {
  char length[32];
  std::snprintf(length, sizeof length, "%.3f s", seconds);
  return effect.title + "  " + length + " on " + std::string(g.cpu->name) + ", " +
         std::string(dsp::name_of(g.speaker)) + " speaker";
}

int spectrogram(const SpectrogramOptions& o, const GlobalOptions& globals) {
  std::vector<Effect> resolved;
  if (!resolve_effects({o.name}, *globals.values().cpu, resolved)) return 2;
  const Effect& effect = resolved.front();
  StopBetweenBlocks stop;
  const GlobalValues& g = globals.values();
  try {
    dsp::MemorySink memory;
    const session::Rendered rendered = session::render_routine(
        effect.routine, memory, *g.cpu,
        {.speaker = g.speaker, .volume_db = g.volume_db, .on_sync = desktop::throw_if_stopped});
    const std::vector<float>& samples = memory.samples();
    const std::string title = title_of(effect, pc::to_seconds(rendered.length), g);
    desktop::write_file(o.output,
                        picture::encode_png(picture::spectrogram_chart(samples, dsp::kSampleRate, title),
                                            picture::chart_palette(), title));
  } catch (const std::runtime_error& e) {
    std::fprintf(stderr, "vornaby: %s\n", e.what());
    return 1;
  } catch (const desktop::Interrupted& e) {
    return e.exit_status();
  }
  return 0;
}

}  // namespace

void add_spectrogram(CLI::App& cli, Command& chosen, GlobalOptions& globals) {
  auto o = std::make_shared<SpectrogramOptions>();
  CLI::App* cmd =
      cli.add_subcommand("spectrogram", "Draw an effect's spectrogram as an 800 x 300 PNG picture");
  cmd->footer(
      "The whole effect runs across, fitted to the width; 0 to 20 kHz runs up on a linear scale; the level "
      "shows in 10 dB colour steps from -100 to 0 dBFS (a full-scale sine reads 0), white below. The title "
      "line names the item, its routine and pull-down (or the effect file), its length and CPU preset, and "
      "the analysis window (256 to "
      "2048 samples, longer for longer effects).");
  cmd->add_option("NAME", o->name, "Routine (swanson), label (SwansoN) or effect file (FILE.vfx)")
      ->required();
  cmd->add_option("-o,--output", o->output, "The PNG file to write (.png); replaces one of that name")
      ->required();
  globals.add_to(*cmd, kRunsMachine | kMakesSound);
  cmd->callback([&chosen, &globals, o] {
    require_png_name("-o", o->output);
    chosen = [&globals, o] { return spectrogram(*o, globals); };
  });
}

}  // namespace cli
