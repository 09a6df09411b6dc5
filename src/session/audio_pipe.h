// SPDX-License-Identifier: GPL-3.0-or-later
// The audio pipe: the speaker's edges to samples, through the speaker stage, to a sink.
#pragma once
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "dsp/sample_sink.h"
#include "dsp/speaker_model.h"
#include "dsp/speaker_synth.h"
#include "pc/machine.h"

namespace session {

// Where an audio pipe makes its samples: on the caller's thread at every sync; on a thread of
// its own that takes the edges and sync times from the caller's, so that emulation and sound
// overlap on two cores; or on that thread with three more that work out the edges' steps
// beside it, for a dense stream whose synthesis would keep one core busier than its
// emulation does. All give the same samples.
enum class AudioThread { caller, own, steps };

// Carries the emulated speaker to a sample sink: the machine's level changes become
// band-limited samples, from the moment the pipe is made (sample 0) on, and those become
// what the loudspeaker `stage` makes heard.
class AudioPipe {
 public:
  AudioPipe(pc::Machine& machine, dsp::SampleSink& sink,
            dsp::SpeakerStage stage = dsp::SpeakerStage(dsp::SpeakerModel::ideal),
            AudioThread thread = AudioThread::caller);
  ~AudioPipe();
  AudioPipe(const AudioPipe&) = delete;
  AudioPipe& operator=(const AudioPipe&) = delete;

  // Writes every sample that is final at the machine's present time (on its own thread: has
  // it written, soon; and throws what the sink threw at an earlier one).
  void pump();
  // Writes the rest, up to the machine's present time, and the loudspeaker's decay; on its
  // own thread, waits for it and throws what the sink threw.
  void finish();
  // Whether every sample to come is an exact zero until the program moves the speaker: the
  // machine cannot change the level by itself, and nothing is left sounding. Never on a
  // thread of its own.
  bool at_rest();
  // Both final only after finish() on the pipe's own thread.
  std::uint64_t samples_written() const { return written_; }
  // Samples the stage clamped to full scale (only above a volume of 0 dB).
  std::uint64_t clipped() const { return stage_.clipped(); }

 private:
  class Handoff;

  void render(std::span<const pc::VTime> edges, pc::VTime until);
  void render_end(std::span<const pc::VTime> edges, pc::VTime end);
  void render(std::span<const pc::VTime> edges, const dsp::StepBatch& steps, pc::VTime until);
  void render_end(std::span<const pc::VTime> edges, const dsp::StepBatch& steps, pc::VTime end);
  void render(pc::VTime until);
  void render_end(pc::VTime end);
  void flush(std::vector<float>& samples);

  pc::Machine& machine_;
  dsp::SampleSink& sink_;
  pc::VTime origin_;
  dsp::SpeakerSynth synth_;
  dsp::SpeakerStage stage_;
  std::vector<float> buffer_;
  std::vector<float> heard_;
  std::uint64_t written_ = 0;
  std::unique_ptr<Handoff> handoff_;  // own thread only
};

}  // namespace session
