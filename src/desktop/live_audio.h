// SPDX-License-Identifier: GPL-3.0-or-later
// Live sound: the card, pacing against it, and resting while nothing sounds.
#pragma once
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "desktop/device_sink.h"
#include "desktop/live_sound.h"
#include "desktop/pacer.h"
#include "dsp/sample_sink.h"
#include "dsp/speaker_model.h"
#include "pc/machine.h"
#include "session/session.h"

namespace desktop {

// The sound of a live run: a sink for the session's samples that plays them on the sound
// card, and the pacing of the run against it at every sync, which sets the machine's sync
// interval to the one the pacing wants. Without a card, or once it goes away, the run goes
// on silent, paced by the host clock, and live_notice() says why while it runs, notice()
// afterwards. The card opens at the first
// sync, which can take longer than drawing the first frame; the samples made before it are
// played from there.
class LiveAudio final : public dsp::SampleSink, public LiveSound {
 public:
  LiveAudio() = default;
  LiveAudio(const LiveAudio&) = delete;
  LiveAudio& operator=(const LiveAudio&) = delete;

  // Plays `session`'s sound from now on, as `stage` makes it heard, and rests when the
  // session's sound is at rest: all a live run needs of its sound but the loop.
  void attach(session::Session& session,
              dsp::SpeakerStage stage = dsp::SpeakerStage(dsp::SpeakerModel::ideal));

  // Opens the card now rather than at the first sync; false, with the notice set, when
  // there is none.
  bool open();
  void write(std::span<const float> samples) override;
  // The per-sync pacing of a run without the live loop (live play): on the card, or on the
  // host clock without one.
  void sync(pc::Machine& machine);
  // Plays out what is queued and closes the card.
  void finish();

  // The first call opens the card; every call waits while the run is too far ahead of what
  // is heard. False without a card or once it went away.
  bool pace(pc::Machine& machine) override;
  // With the sound at rest as the attached session has it.
  bool rest() override;
  // With the sound at rest (every sample to come silent until the program moves the
  // speaker), the card plays silence on its own; returns whether it does: false without a
  // card or once it went away.
  bool rest(bool sound_at_rest);
  pc::VTime behind() const override;
  // From the first period the card takes whole, it plays the program's samples only, and a
  // dry ring is an underrun.
  void wake() override;
  const std::string& live_notice() const override { return live_notice_; }
  // Why the run was silent, once it has ended; empty when the card played it all.
  const std::string& notice() const { return notice_; }

  bool has_device() const { return device_ != nullptr; }
  DeviceSink* device() { return device_.get(); }
  // Why the card could not be opened ("no sound card: ..."); empty when it was.
  const std::string& device_error() const { return device_error_; }
  std::uint64_t underruns() const { return device_ ? device_->underruns() : 0; }

 private:
  session::Session* session_ = nullptr;
  std::unique_ptr<DeviceSink> device_;
  std::unique_ptr<DevicePacer> card_pacer_;
  ClockPacer clock_pacer_;  // for sync() without a card
  std::string live_notice_;
  std::string notice_;
  std::string device_error_;
  bool opened_ = false;
  std::vector<float> early_;  // made before the card was opened
  std::uint64_t written_ = 0;
  pc::VTime wanted_interval_ = pc::Machine::kDefaultSyncInterval;  // by the pacing
  pc::VTime set_interval_ = pc::Machine::kDefaultSyncInterval;     // on the machine
};

}  // namespace desktop
