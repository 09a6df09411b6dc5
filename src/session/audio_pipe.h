// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdint>
#include <vector>

#include "dsp/sample_sink.h"
#include "dsp/speaker_model.h"
#include "dsp/speaker_synth.h"
#include "pc/machine.h"

namespace session {

// Carries the emulated speaker to a sample sink: the machine's level changes become
// band-limited samples, from the moment the pipe is made (sample 0) on, and those become
// what the loudspeaker `stage` makes heard.
class AudioPipe {
 public:
  AudioPipe(pc::Machine& machine, dsp::SampleSink& sink,
            dsp::SpeakerStage stage = dsp::SpeakerStage(dsp::SpeakerModel::ideal));

  // Writes every sample that is final at the machine's present time.
  void pump();
  // Writes the rest, up to the machine's present time, and the loudspeaker's decay.
  void finish();
  std::uint64_t samples_written() const { return written_; }
  // Samples the stage clamped to full scale (only above a volume of 0 dB).
  std::uint64_t clipped() const { return stage_.clipped(); }

 private:
  void take_edges();
  void flush(std::vector<float>& samples);

  pc::Machine& machine_;
  dsp::SampleSink& sink_;
  pc::VTime origin_;
  dsp::SpeakerSynth synth_;
  dsp::SpeakerStage stage_;
  std::vector<float> buffer_;
  std::vector<float> heard_;
  std::uint64_t written_ = 0;
};

}  // namespace session
