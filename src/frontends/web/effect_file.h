// SPDX-License-Identifier: GPL-3.0-or-later
// The page's effect files: a file's text checked, run once without sound and rendered, as
// the command line's render takes a file.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dsp/speaker_model.h"
#include "pc/cpu_preset.h"

namespace web {

// What is wrong with an effect file: its place (line 0 where the fault has none, as for a
// file too large) and the parser's or the run's one-line message.
struct EffectFault {
  int line = 0;
  int column = 0;
  std::string message;
  // "LINE:COLUMN: message", as the command line says it after the file's name.
  std::string text() const;
};

// The fault of `text` that reading it finds (docs/effects-language.md, "Faults and bounds"),
// or nullopt: the check that needs no run, quick enough to make as the text is typed.
std::optional<EffectFault> check_effect_file(std::string_view text);

// Renders the effect file `text` on `cpu` through `speaker`, as `vornaby render FILE` does:
// read and run once in virtual time without sound, so that a fault of its run (a bound passed)
// shows before any sound is made; then rendered as a fresh demo run meets it. The samples,
// or the first fault.
struct EffectRender {
  std::vector<float> samples;
  std::optional<EffectFault> fault;
};
EffectRender render_effect_file(std::string_view text, const pc::CpuPreset& cpu, dsp::SpeakerModel speaker);

}  // namespace web
