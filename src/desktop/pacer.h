// SPDX-License-Identifier: GPL-3.0-or-later
// Pacing a live run against what the sound card has played.
#pragma once
#include <chrono>
#include <cstdint>

#include "desktop/card_clock.h"
#include "pc/vtime.h"

namespace desktop {

// Holds a live run to real time. The program thread calls wait_for at each sync point with
// the number of samples it has made so far; the pacer sleeps while they are more than its
// lead ahead of what is being heard.
class Pacer {
 public:
  virtual ~Pacer() = default;
  virtual void wait_for(std::uint64_t samples_produced) = 0;
};

// Paces on the sound card: the program thread sleeps while what it has made is more than
// `lead` samples ahead of what the card has taken. The lead is one of the card's periods:
// the card wakes the thread each time it takes one, the thread makes the next period's worth
// at once, so every callback finds a full period queued. The syncs come at least four times a
// period (sync_interval()), so a key is heard within about two periods of being typed. Each
// underrun (the thread was held up for longer than a period) adds a period, up to kMaxPeriods.
class DevicePacer final : public Pacer {
 public:
  static constexpr std::uint64_t kMaxPeriods = 4;

  explicit DevicePacer(const CardClock& card);
  void wait_for(std::uint64_t samples_produced) override;
  std::uint64_t lead() const { return lead_; }
  // The machine's sync interval that this pacing wants: a quarter period, at most the default.
  pc::VTime sync_interval() const;

 private:
  const CardClock& card_;
  std::uint64_t lead_;
  std::uint64_t underruns_seen_;
};

// Host time as ClockPacer sees it; tests put their own clock in.
class HostClock {
 public:
  using time_point = std::chrono::steady_clock::time_point;
  virtual ~HostClock() = default;
  virtual time_point now() = 0;
  virtual void sleep_until(time_point t) = 0;
};
HostClock& steady_host_clock();

// Paces on the host clock, for live play without a sound card: sample n is due `lead`
// before n / 48 kHz after the first call. A run that falls more than kResync behind (the
// process was suspended, the host is slow) starts anew from there rather than racing.
class ClockPacer final : public Pacer {
 public:
  static constexpr std::chrono::milliseconds kDefaultLead{20};
  static constexpr std::chrono::milliseconds kResync{200};

  explicit ClockPacer(HostClock& clock = steady_host_clock(), std::chrono::nanoseconds lead = kDefaultLead);
  void wait_for(std::uint64_t samples_produced) override;

 private:
  HostClock& clock_;
  std::chrono::nanoseconds lead_;
  bool anchored_ = false;
  HostClock::time_point anchor_time_{};
  std::uint64_t anchor_samples_ = 0;
};

}  // namespace desktop
