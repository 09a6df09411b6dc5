// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop/pacer.h"

#include <algorithm>
#include <thread>

#include "dsp/format.h"

namespace desktop {

DevicePacer::DevicePacer(const DeviceSink& device, std::uint64_t lead)
    : device_(device), lead_(std::max<std::uint64_t>(lead, 2 * device.period())) {}

void DevicePacer::wait_for(std::uint64_t samples_produced) {
  if (samples_produced > lead_) device_.wait_until_played(samples_produced - lead_);
}

HostClock& steady_host_clock() {
  struct Steady final : HostClock {
    time_point now() override { return std::chrono::steady_clock::now(); }
    void sleep_until(time_point t) override { std::this_thread::sleep_until(t); }
  };
  static Steady clock;
  return clock;
}

ClockPacer::ClockPacer(HostClock& clock, std::chrono::nanoseconds lead) : clock_(clock), lead_(lead) {}

void ClockPacer::wait_for(std::uint64_t samples_produced) {
  const HostClock::time_point now = clock_.now();
  const auto due = [&] { return anchor_time_ + dsp::duration_of(samples_produced - anchor_samples_); };
  if (!anchored_ || samples_produced < anchor_samples_ || now - due() > kResync) {
    anchored_ = true;
    anchor_time_ = now;
    anchor_samples_ = samples_produced;
    return;
  }
  if (due() - now > lead_) clock_.sleep_until(due() - lead_);
}

}  // namespace desktop
