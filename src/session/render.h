// SPDX-License-Identifier: GPL-3.0-or-later
// Rendering a routine into samples, as a fresh demo run meets it.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "dsp/sample_sink.h"
#include "dsp/speaker_model.h"
#include "pc/cpu_preset.h"
#include "pc/trace_reader.h"
#include "session/audio_pipe.h"

namespace session {

// How a render is heard: the loudspeaker and its volume (ideal at 0 dB: the synthesized
// stream itself), a hook at every sync point (the place to stop the work), and the thread
// that makes the sound (its own: a second core, the same samples).
struct Hearing {
  dsp::SpeakerModel speaker = dsp::SpeakerModel::ideal;
  double volume_db = 0;
  std::function<void()> on_sync = {};
  AudioThread thread = AudioThread::caller;
};

struct Rendered {
  pc::VTime length = 0;       // from the routine's call to its return
  std::uint64_t clipped = 0;  // samples the stage clamped to full scale
};

// Renders `routine` as a fresh demo run meets it, from its call to its return, at 48 kHz,
// and the loudspeaker's decay after it.
Rendered render_routine(const std::function<void()>& routine, dsp::SampleSink& sink,
                        const pc::CpuPreset& cpu = pc::default_cpu(), const Hearing& hearing = {});

std::vector<float> render_routine(const std::function<void()>& routine,
                                  const pc::CpuPreset& cpu = pc::default_cpu(), const Hearing& hearing = {});

// Renders a trace through a fresh machine, sample 0 at the trace's time 0, up to its end.
Rendered render_trace(const pc::ParsedTrace& trace, dsp::SampleSink& sink, const Hearing& hearing = {});
// The same, reading the trace as it goes: memory stays bounded whatever its length.
Rendered render_trace(pc::TraceReader& trace, dsp::SampleSink& sink, const Hearing& hearing = {});

}  // namespace session
