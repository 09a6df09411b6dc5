// SPDX-License-Identifier: GPL-3.0-or-later
// One run of a program on the emulated PC: the one way every command makes one.
#pragma once
#include <functional>
#include <optional>

#include "dsp/sample_sink.h"
#include "pc/cpu_preset.h"
#include "pc/machine.h"
#include "pc/platform.h"
#include "session/audio_pipe.h"

namespace session {

// One run of a program on the emulated PC, and the one way to make one: a fresh machine
// bound to the platform interface for the session's life; the speaker's sound, when asked
// for, goes through the audio stages to a sink at every sync, before the front end's host
// takes its turn (keys, screen, pacing); run() turns the program's exit into a status.
class Session final : private pc::Host {
 public:
  explicit Session(const pc::CpuPreset& cpu = pc::default_cpu());
  ~Session() override;
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  pc::Machine& machine() { return machine_; }
  const pc::Machine& machine() const { return machine_; }

  // The speaker's samples from now on (sample 0 is now) go to `sink`, as `stage` makes them
  // heard, made on the thread `thread` says.
  void sound_to(dsp::SampleSink& sink, dsp::SpeakerStage stage = dsp::SpeakerStage(dsp::SpeakerModel::ideal),
                AudioThread thread = AudioThread::caller);
  // Keys, screen and pacing of the run; without one, a program that waits for a key ends
  // with pc::NoInput.
  void attach(pc::Host& host) { host_ = &host; }
  void detach() { host_ = nullptr; }
  // The program's standard output (nullptr: the console device on the emulated screen).
  void set_console(pc::Console* console) { machine_.set_console(console); }

  // Runs `program` to its return (status 0) or its exit (its status); then writes the rest
  // of the sound. Whatever else the program or the host throws goes on to the caller, the
  // sound left unfinished (finish_sound() completes it).
  int run(const std::function<void()>& program);
  void finish_sound();

  std::uint64_t samples_written() const { return pipe_ ? pipe_->samples_written() : 0; }
  std::uint64_t clipped() const { return pipe_ ? pipe_->clipped() : 0; }
  // Whether the sound, if any, is silent until the program moves the speaker again.
  bool sound_at_rest() { return !pipe_ || pipe_->at_rest(); }

 private:
  void sync(pc::Machine& machine) override;
  void wait_for_key(pc::Machine& machine) override;

  pc::Machine machine_;
  pc::Bind bind_;
  std::optional<AudioPipe> pipe_;
  pc::Host* host_ = nullptr;
};

}  // namespace session
