#pragma once
#include <functional>
#include <vector>

#include "dsp/sample_sink.h"
#include "pc/cpu_preset.h"
#include "pc/trace_reader.h"
#include "program/effects/catalogue.h"

namespace session {

// Renders `routine` as a fresh demo run meets it, from its call to its return, at 48 kHz;
// `on_sync` runs at every sync point (the place to stop the work). Returns its virtual length.
pc::VTime render_routine(effects::Routine routine, dsp::SampleSink& sink,
                         const pc::CpuPreset& cpu = pc::default_cpu(),
                         const std::function<void()>& on_sync = {});

std::vector<float> render_routine(effects::Routine routine, const pc::CpuPreset& cpu = pc::default_cpu());

// Renders a trace through a fresh machine, sample 0 at the trace's time 0, up to its end.
void render_trace(const pc::ParsedTrace& trace, dsp::SampleSink& sink,
                  const std::function<void()>& on_sync = {});
// The same, reading the trace as it goes: memory stays bounded whatever its length.
void render_trace(pc::TraceReader& trace, dsp::SampleSink& sink, const std::function<void()>& on_sync = {});

}  // namespace session
