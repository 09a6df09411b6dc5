// SPDX-License-Identifier: GPL-3.0-or-later
// What a command runs for each NAME of its command line: an item of the demo, or an effect
// file of the language, read and checked before anything is played or written.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "pc/cpu_preset.h"
#include "program/effects/catalogue.h"

namespace cli {

// An effect a command runs: a routine of the catalogue or a program read from a file.
struct Effect {
  std::string name;       // how progress shows it: swanson, or ufo for ufo.vfx
  std::string file_stem;  // what a file of it is named after: fx_swanson, or ufo
  std::string title;      // how a picture's title names it: "SwansoN  fx_swanson  (Voodoo)", "ufo.vfx"
  std::function<void()> routine;
  std::uint64_t weight = 0;  // what rendering it costs, for the order of parallel renders
};

// The largest effect file read.
inline constexpr std::size_t kMaxEffectFileBytes = 1 << 20;

// A NAME ending in .vfx (any case) names an effect file.
bool names_effect_file(const std::string& name);

Effect item_effect(const effects::Item& item);

// Resolves the command line's names and effect files to effects. A file is read (UTF-8 text,
// at most kMaxEffectFileBytes), parsed and run once on `cpu` in virtual time without sound, so
// that a fault of the file shows before anything is played or written. On the first name or
// file that does not play, prints one line on stderr (a fault of a file as FILE:LINE:COLUMN:
// message) and returns false: exit status 2.
bool resolve_effects(const std::vector<std::string>& names, const pc::CpuPreset& cpu,
                     std::vector<Effect>& out);

}  // namespace cli
