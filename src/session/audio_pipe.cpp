// SPDX-License-Identifier: GPL-3.0-or-later
#include "session/audio_pipe.h"

#include "dsp/format.h"

namespace session {

static_assert(dsp::kUnitsPerSample == pc::kUnitsPerSample48k, "audio and machine share one time unit");

AudioPipe::AudioPipe(pc::Machine& machine, dsp::SampleSink& sink)
    : machine_(machine), sink_(sink), origin_(machine.now()), synth_(origin_, machine.speaker_level()) {
  machine_.clear_edges();
}

void AudioPipe::take_edges() {
  std::vector<pc::VTime>& edges = machine_.edges_until(machine_.now());
  synth_.add_edges(edges);
  edges.clear();
}

void AudioPipe::pump() {
  take_edges();
  synth_.render_until(machine_.now(), buffer_);
  flush();
}

void AudioPipe::finish() {
  take_edges();
  synth_.finish(machine_.now(), buffer_);
  flush();
}

void AudioPipe::flush() {
  if (buffer_.empty()) return;
  sink_.write(buffer_);
  written_ += buffer_.size();
  buffer_.clear();
}

}  // namespace session
