// SPDX-License-Identifier: GPL-3.0-or-later
// Playing routines through the sound card, with no screen.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "dsp/speaker_model.h"
#include "pc/cpu_preset.h"
#include "pc/vtime.h"

namespace desktop {

// How a live play went.
struct LivePlay {
  bool opened = false;  // a sound card was there at the start
  std::string notice;   // why nothing was played, or why the rest was silent; empty when all went well
  std::uint64_t underruns = 0;
  pc::VTime length = 0;       // virtual time from the first routine's call to the last's return
  std::uint64_t clipped = 0;  // samples the loudspeaker stage held at full scale
};

// Plays `program` (routines one after another, as a demo run plays them in turn on one
// machine) through the sound card, paced to the card; should the card go away, the rest plays
// silently, paced by the host clock. Without a card at the start nothing is played. A stop
// signal noted by the handlers (install_signal_handlers) ends the play at the next sync with
// Interrupted.
LivePlay play_live(const std::function<void()>& program, const pc::CpuPreset& cpu = pc::default_cpu(),
                   dsp::SpeakerStage stage = dsp::SpeakerStage(dsp::SpeakerModel::ideal));

}  // namespace desktop
