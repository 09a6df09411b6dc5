// SPDX-License-Identifier: GPL-3.0-or-later
// Playing routines through the sound card without a screen.
#include "desktop/live_play.h"

#include <utility>

#include "desktop/live_audio.h"
#include "desktop/signals.h"
#include "program/shell/program.h"
#include "session/keyless_host.h"
#include "session/session.h"

namespace desktop {

LivePlay play_live(const std::function<void()>& program, const pc::CpuPreset& cpu, dsp::SpeakerStage stage) {
  LivePlay result;
  session::Session session(cpu);
  shell::start_up();
  LiveAudio live;
  result.opened = live.open();
  if (!result.opened) {
    result.notice = live.device_error();
    return result;
  }
  live.attach(session, std::move(stage));
  session::KeylessHost host([&live, &session] {
    live.sync(session.machine());
    throw_if_stopped();
  });
  session.attach(host);
  const pc::VTime start = session.machine().now();
  session.run(program);
  result.length = session.machine().now() - start;
  result.underruns = live.underruns();
  result.clipped = session.clipped();
  live.finish();
  result.notice = live.notice();
  return result;
}

}  // namespace desktop
