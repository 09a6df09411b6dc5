#pragma once
#include <vector>

#include "app/audio_pipe.h"
#include "effects/catalogue.h"
#include "pc/cpu_preset.h"
#include "pc/trace_reader.h"

namespace app {

// Renders `routine` as a fresh demo run meets it, from its call to its return, at 48 kHz.
// Returns its virtual length.
pc::VTime render_routine(effects::Routine routine, const SampleOutput& output,
                         const pc::CpuPreset& cpu = pc::default_cpu());

std::vector<float> render_routine(effects::Routine routine, const pc::CpuPreset& cpu = pc::default_cpu());

// Renders a trace through a fresh machine, sample 0 at the trace's time 0, up to its end.
void render_trace(const pc::ParsedTrace& trace, const SampleOutput& output);

}  // namespace app
