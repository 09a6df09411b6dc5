// SPDX-License-Identifier: GPL-3.0-or-later
// LiveAudio: the sound card opened for a live run, paced against, rested and lost.
#include "desktop/live_audio.h"

#include <stdexcept>
#include <utility>

namespace desktop {

void LiveAudio::attach(session::Session& session, dsp::SpeakerStage stage) {
  session_ = &session;
  session.sound_to(*this, std::move(stage));
}

bool LiveAudio::open() {
  if (opened_) return device_ != nullptr;
  opened_ = true;
  try {
    device_ = std::make_unique<DeviceSink>();
    card_pacer_ = std::make_unique<DevicePacer>(*device_);
    wanted_interval_ = card_pacer_->sync_interval();
  } catch (const std::runtime_error& e) {
    device_error_ = e.what();
    // The reason last, so that what it means comes first on a line too short for it.
    const std::string prefix = "no sound card: ";
    const std::string reason =
        device_error_.starts_with(prefix) ? device_error_.substr(prefix.size()) : device_error_;
    live_notice_ = "no sound card, playing silently (" + reason + ")";
    notice_ = device_error_ + "; played silently";
  }
  if (device_ && !early_.empty()) device_->write(early_);
  early_ = {};
  return device_ != nullptr;
}

void LiveAudio::write(std::span<const float> samples) {
  written_ += samples.size();
  if (!opened_)
    early_.insert(early_.end(), samples.begin(), samples.end());
  else if (device_)
    device_->write(samples);
}

bool LiveAudio::pace(pc::Machine& machine) {
  if (!opened_) open();
  if (device_ && device_->lost()) {
    card_pacer_.reset();
    device_.reset();
    wanted_interval_ = pc::Machine::kDefaultSyncInterval;
    live_notice_ = "the sound card went away; playing on silently";
    notice_ = "the sound card went away during play; the rest was silent";
  }
  if (wanted_interval_ != set_interval_) machine.set_sync_interval(set_interval_ = wanted_interval_);
  if (!device_) return false;
  card_pacer_->wait_for(written_);
  return true;
}

void LiveAudio::sync(pc::Machine& machine) {
  if (!pace(machine)) clock_pacer_.wait_for(written_);
}

bool LiveAudio::rest() { return session_ != nullptr && rest(session_->sound_at_rest()); }

bool LiveAudio::rest(bool sound_at_rest) {
  // A card gone away plays nothing to rest on: the next sync finds it gone.
  if (!device_ || device_->lost()) return false;
  device_->rest(sound_at_rest);
  return sound_at_rest;
}

pc::VTime LiveAudio::behind() const {
  if (!device_) return 0;
  const std::uint64_t due = device_->played();
  return due > written_ ? (due - written_) * pc::kUnitsPerSample48k : 0;
}

void LiveAudio::wake() {
  if (device_) device_->wake_from_rest();
}

void LiveAudio::finish() {
  if (device_) device_->close();
}

}  // namespace desktop
