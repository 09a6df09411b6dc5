#include "app/live_audio.h"

#include <stdexcept>

namespace app {

LiveAudio::LiveAudio(pc::Machine& machine)
    : pipe_(machine, [this](std::span<const float> samples) { write(samples); }) {}

bool LiveAudio::open() {
  if (opened_) return device_ != nullptr;
  opened_ = true;
  try {
    device_ = std::make_unique<audio::DeviceSink>();
    pacer_ = std::make_unique<audio::DevicePacer>(*device_);
  } catch (const std::runtime_error& e) {
    device_error_ = e.what();
    notice_ = device_error_ + "; played silently";
    pacer_ = std::make_unique<audio::ClockPacer>();
  }
  return device_ != nullptr;
}

void LiveAudio::write(std::span<const float> samples) {
  if (device_) device_->write(samples);
}

void LiveAudio::sync() {
  if (!opened_) open();
  pipe_.pump();
  if (device_ && device_->lost()) {
    device_.reset();
    pacer_ = std::make_unique<audio::ClockPacer>();
    notice_ = "the sound card went away during play; the rest was silent";
  }
  pacer_->wait_for(pipe_.samples_written());
}

void LiveAudio::finish() {
  if (!opened_) return;
  pipe_.finish();
  if (device_) device_->close();
}

}  // namespace app
