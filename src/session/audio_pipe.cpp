// SPDX-License-Identifier: GPL-3.0-or-later
#include "session/audio_pipe.h"

#include <utility>

#include "dsp/format.h"

namespace session {

static_assert(dsp::kUnitsPerSample == pc::kUnitsPerSample48k, "audio and machine share one time unit");

AudioPipe::AudioPipe(pc::Machine& machine, dsp::SampleSink& sink, dsp::SpeakerStage stage)
    : machine_(machine),
      sink_(sink),
      origin_(machine.now()),
      synth_(origin_, machine.speaker_level()),
      stage_(std::move(stage)) {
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
  if (stage_.passes_through()) return flush(buffer_);
  stage_.process(buffer_, heard_);
  buffer_.clear();
  flush(heard_);
}

void AudioPipe::finish() {
  take_edges();
  synth_.finish(machine_.now(), buffer_);
  if (stage_.passes_through()) return flush(buffer_);
  stage_.process(buffer_, heard_);
  buffer_.clear();
  stage_.finish(heard_);
  flush(heard_);
}

void AudioPipe::flush(std::vector<float>& samples) {
  if (samples.empty()) return;
  sink_.write(samples);
  written_ += samples.size();
  samples.clear();
}

}  // namespace session
