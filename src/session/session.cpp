// SPDX-License-Identifier: GPL-3.0-or-later
// Session: a machine bound, the sound and the host attached, the program's exit a status.
#include "session/session.h"

#include <utility>

namespace session {

Session::Session(const pc::CpuPreset& cpu) : machine_(cpu), bind_(machine_) {}

Session::~Session() {
  machine_.set_host(nullptr);
  machine_.set_console(nullptr);
}

void Session::sound_to(dsp::SampleSink& sink, dsp::SpeakerStage stage, AudioThread thread) {
  pipe_.emplace(machine_, sink, std::move(stage), thread);
}

int Session::run(const std::function<void()>& program) {
  // The machine's host for the length of the run, however it ends; a run with neither sound
  // nor host has no use for the sync points.
  struct Attached {
    pc::Machine& machine;
    ~Attached() { machine.set_host(nullptr); }
  } attached{machine_};
  // Bound on the thread that runs the program too, which need not be the one that made the
  // session (a front end's program thread).
  const pc::Bind bind(machine_);
  machine_.set_host(pipe_ || host_ ? this : nullptr);
  int status = 0;
  try {
    program();
  } catch (const pc::ProgramExit& e) {
    status = e.status;
  }
  machine_.set_host(nullptr);
  finish_sound();
  return status;
}

void Session::finish_sound() {
  if (pipe_) pipe_->finish();
}

void Session::sync(pc::Machine& machine) {
  if (pipe_) pipe_->pump();
  if (host_) host_->sync(machine);
}

void Session::wait_for_key(pc::Machine& machine) {
  if (!host_) throw pc::NoInput{};
  host_->wait_for_key(machine);
}

}  // namespace session
