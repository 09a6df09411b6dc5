#pragma once
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "audio/speaker_synth.h"
#include "pc/machine.h"

namespace app {

// Where samples go: a file, the sound card, memory.
using SampleOutput = std::function<void(std::span<const float>)>;

// Carries the emulated speaker to a sample output: the machine's level changes become
// band-limited samples, from the moment the pipe is made (sample 0) on.
class AudioPipe {
 public:
  AudioPipe(pc::Machine& machine, SampleOutput output);

  // Writes every sample that is final at the machine's present time.
  void pump();
  // Writes the rest, up to the machine's present time.
  void finish();
  std::uint64_t samples_written() const { return written_; }

 private:
  void take_edges();
  void flush();

  pc::Machine& machine_;
  SampleOutput output_;
  pc::VTime origin_;
  audio::SpeakerSynth synth_;
  std::vector<float> buffer_;
  std::uint64_t written_ = 0;
};

}  // namespace app
