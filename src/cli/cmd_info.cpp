// SPDX-License-Identifier: GPL-3.0-or-later
// vornaby info NAME|FILE... [--json] [--cpu PRESET]: what times each effect and its length on
// every processor, or on the one chosen.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/effect_source.h"
#include "cli/global_options.h"
#include "cli/json_text.h"
#include "program/vfx/errors.h"
#include "session/pacing.h"
#include "session/printable.h"

namespace cli {

namespace {

struct InfoOptions {
  std::vector<std::string> names;
  bool json = false;
};

struct Facts {
  std::string effect;  // as given on the command line
  std::vector<const char*> timing;
  std::vector<double> length_ms;  // per preset shown
};

std::string joined(const std::vector<const char*>& words) {
  std::string s;
  for (const char* w : words) {
    if (!s.empty()) s += '+';
    s += w;
  }
  return s.empty() ? "-" : s;
}

std::string ms_text(double ms) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", ms);
  return text;
}

std::string table(const std::vector<Facts>& all, const std::vector<const pc::CpuPreset*>& presets) {
  std::size_t width = 6;
  for (const Facts& f : all) width = std::max(width, session::printable(f.effect).size());
  char cell[64];
  std::string out;
  std::snprintf(cell, sizeof cell, "%-*s  %-21s", static_cast<int>(width), "effect", "timed by");
  out += cell;
  for (const pc::CpuPreset* p : presets) {
    std::snprintf(cell, sizeof cell, " %12s", std::string(p->name).c_str());
    out += cell;
  }
  out += "\n";
  for (const Facts& f : all) {
    std::snprintf(cell, sizeof cell, "%-*s  %-21s", static_cast<int>(width),
                  session::printable(f.effect).c_str(), joined(f.timing).c_str());
    out += cell;
    for (const double ms : f.length_ms) {
      std::snprintf(cell, sizeof cell, " %12s", ms_text(ms).c_str());
      out += cell;
    }
    out += "\n";
  }
  return out;
}

std::string json(const std::vector<Facts>& all, const std::vector<const pc::CpuPreset*>& presets) {
  std::string out = "[\n";
  for (std::size_t i = 0; i < all.size(); ++i) {
    const Facts& f = all[i];
    std::string timing;
    for (const char* w : f.timing) {
      if (!timing.empty()) timing += ", ";
      timing += json_string(w);
    }
    std::string lengths;
    for (std::size_t p = 0; p < presets.size(); ++p) {
      if (p > 0) lengths += ", ";
      lengths += json_string(presets[p]->name);
      lengths += ": ";
      lengths += ms_text(f.length_ms[p]);
    }
    out += "  {\"effect\": " + json_string(f.effect) +
           ", \"file\": " + (names_effect_file(f.effect) ? "true" : "false") + ", \"timing\": [" + timing +
           "], \"length_ms\": {" + lengths + "}}" + (i + 1 < all.size() ? ",\n" : "\n");
  }
  return out + "]\n";
}

int info(const InfoOptions& o, const GlobalOptions& globals, bool one_preset) {
  std::vector<Effect> resolved;
  if (!resolve_effects(o.names, *globals.values().cpu, resolved)) return 2;
  std::vector<const pc::CpuPreset*> presets;
  if (one_preset) {
    presets.push_back(globals.values().cpu);
  } else {
    for (const pc::CpuPreset& p : pc::cpu_presets()) presets.push_back(&p);
  }
  std::vector<Facts> all;
  for (std::size_t i = 0; i < resolved.size(); ++i) {
    Facts facts{o.names[i], {}, {}};
    for (const pc::CpuPreset* cpu : presets) {
      try {
        const session::Pacing pacing = session::pace_routine(resolved[i].routine, *cpu);
        facts.timing = session::timing_words(pacing);
        facts.length_ms.push_back(pc::to_ms(pacing.length));
      } catch (const vfx::RunError& e) {
        // A file checked on one processor may pass a bound of time on a slower one.
        std::fprintf(stderr, "%s:%d:%d: %s\n", session::printable(o.names[i]).c_str(), e.at().line,
                     e.at().column, e.what());
        return 2;
      }
    }
    all.push_back(std::move(facts));
  }
  const std::string text = o.json ? json(all, presets) : table(all, presets);
  const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
  return written && std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace

void add_info(CLI::App& cli, Command& chosen, GlobalOptions& globals) {
  auto o = std::make_shared<InfoOptions>();
  CLI::App* cmd = cli.add_subcommand(
      "info", "Show what times each effect and its length in milliseconds on every processor");
  cmd->add_option("NAME", o->names, "Routines (swanson), labels (SwansoN) or effect files (FILE.vfx)")
      ->required();
  cmd->add_flag("--json", o->json, "The same as a JSON array, one object per effect");
  globals.add_to(*cmd, kRunsMachine);
  cmd->callback([&chosen, &globals, &cli, cmd, o] {
    const bool one_preset = cmd->count("--cpu") > 0 || cli.count("--cpu") > 0;
    chosen = [&globals, o, one_preset] { return info(*o, globals, one_preset); };
  });
}

}  // namespace cli
