// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop/live_audio.h"

#include <stdexcept>

namespace desktop {

bool LiveAudio::open() {
  if (opened_) return device_ != nullptr;
  opened_ = true;
  try {
    device_ = std::make_unique<DeviceSink>();
    auto pacer = std::make_unique<DevicePacer>(*device_);
    wanted_interval_ = pacer->sync_interval();
    pacer_ = std::move(pacer);
  } catch (const std::runtime_error& e) {
    device_error_ = e.what();
    notice_ = device_error_ + "; played silently";
    pacer_ = std::make_unique<ClockPacer>();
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

void LiveAudio::sync(pc::Machine& machine) {
  if (!opened_) open();
  if (device_ && device_->lost()) {
    device_.reset();
    pacer_ = std::make_unique<ClockPacer>();
    wanted_interval_ = pc::Machine::kDefaultSyncInterval;
    notice_ = "the sound card went away during play; the rest was silent";
  }
  if (wanted_interval_ != set_interval_) machine.set_sync_interval(set_interval_ = wanted_interval_);
  pacer_->wait_for(written_);
}

void LiveAudio::finish() {
  if (device_) device_->close();
}

}  // namespace desktop
