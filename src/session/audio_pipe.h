// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdint>
#include <vector>

#include "dsp/sample_sink.h"
#include "dsp/speaker_synth.h"
#include "pc/machine.h"

namespace session {

// Carries the emulated speaker to a sample sink: the machine's level changes become
// band-limited samples, from the moment the pipe is made (sample 0) on.
class AudioPipe {
 public:
  AudioPipe(pc::Machine& machine, dsp::SampleSink& sink);

  // Writes every sample that is final at the machine's present time.
  void pump();
  // Writes the rest, up to the machine's present time.
  void finish();
  std::uint64_t samples_written() const { return written_; }

 private:
  void take_edges();
  void flush();

  pc::Machine& machine_;
  dsp::SampleSink& sink_;
  pc::VTime origin_;
  dsp::SpeakerSynth synth_;
  std::vector<float> buffer_;
  std::uint64_t written_ = 0;
};

}  // namespace session
