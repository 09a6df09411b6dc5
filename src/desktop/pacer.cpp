// SPDX-License-Identifier: GPL-3.0-or-later
// The pacers: against the sound card, or the host clock when there is none.
#include "desktop/pacer.h"

#include <algorithm>
#include <thread>

#include "dsp/format.h"
#include "pc/machine.h"

namespace desktop {

DevicePacer::DevicePacer(const CardClock& card)
    : card_(card), lead_(card.period()), underruns_seen_(card.underruns()) {}

void DevicePacer::wait_for(std::uint64_t samples_produced) {
  if (const std::uint64_t u = card_.underruns(); u != underruns_seen_) {
    underruns_seen_ = u;
    lead_ = std::min(lead_ + card_.period(), kMaxPeriods * card_.period());
  }
  if (samples_produced > lead_) card_.wait_until_played(samples_produced - lead_);
}

pc::VTime DevicePacer::sync_interval() const {
  const pc::VTime quarter = card_.period() * pc::kUnitsPerSample48k / 4;
  return std::clamp<pc::VTime>(quarter, pc::kUnitsPerSample48k, pc::Machine::kDefaultSyncInterval);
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
