// SPDX-License-Identifier: GPL-3.0-or-later
// The CPU preset and speaker model a module's C function is asked for by name, "" the
// defaults, as natively.
#pragma once
#include <optional>

#include "dsp/speaker_model.h"
#include "pc/cpu_preset.h"

namespace web {

// The preset named `name`, the default for "" or null, null for an unknown name.
inline const pc::CpuPreset* cpu_or_default(const char* name) {
  return name && *name ? pc::find_cpu(name) : &pc::default_cpu();
}

// The model named `name`, the cone for "" or null.
inline std::optional<dsp::SpeakerModel> speaker_or_default(const char* name) {
  return name && *name ? dsp::parse_speaker_model(name) : dsp::SpeakerModel::cone;
}

}  // namespace web
