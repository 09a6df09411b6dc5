// SPDX-License-Identifier: GPL-3.0-or-later
// The sound card through SDL2: a ring of samples its callback plays.
#pragma once
#include <atomic>
#include <cstdint>

#include "desktop/card_clock.h"
#include "desktop/sample_ring.h"
#include "dsp/format.h"
#include "dsp/sample_sink.h"

struct SDL_semaphore;

namespace desktop {

// The sound card, through SDL2's audio subsystem: 48 kHz mono float, which SDL converts to
// whatever the device takes. The card's callback pulls from a lock-free ring; when the ring
// runs dry it plays silence and counts an underrun. Pacing (see pacer.h) keeps about a period
// queued; the ring holds far more, so that write() waits only if pacing is not done.
//
// At rest (rest(true): the program vouches that its samples to come are silent), the card
// plays silence on its own when the ring runs dry, and counts it as played: that many of the
// silent samples written next are then dropped, so the stream stays where it was. Should a
// sound come before they are made up, the silence stays in as a delay. Waking from rest, a
// sound whose start is in the ring short of a period waits for the next period whole, rather
// than play with a hole.
class DeviceSink final : public dsp::SampleSink, public CardClock {
 public:
  static constexpr std::size_t kRingSamples = 8192;  // 170 ms

  // Opens the default device. Throws std::runtime_error with SDL's reason when there is none.
  DeviceSink();
  ~DeviceSink() override;
  DeviceSink(const DeviceSink&) = delete;
  DeviceSink& operator=(const DeviceSink&) = delete;

  // Queues the samples, sleeping while the ring is full; drops them once the device is lost.
  void write(std::span<const float> samples) override;
  // Lets what is queued play out (for at most a quarter of a second), then closes the device.
  void close();

  std::uint64_t written() const { return ring_.pushed(); }
  // Samples written that the card has taken, or stood in for with silence at rest.
  std::uint64_t played() const override {
    return ring_.popped() + filled_.load(std::memory_order_acquire) -
           forgiven_.load(std::memory_order_relaxed);
  }
  std::size_t queued() const { return ring_.size(); }
  double queued_ms() const { return static_cast<double>(queued()) * 1000.0 / dsp::kSampleRate; }
  // Callbacks that found the ring short once it had held a period, while not closing.
  std::uint64_t underruns() const override { return underruns_.load(std::memory_order_relaxed); }
  // The device was unplugged or stopped working.
  bool lost() const;
  // Samples the card takes per callback.
  std::size_t period() const override { return period_; }
  // While on, a ring that runs dry is silence the program made up for, not an underrun.
  void rest(bool on) { rest_.store(on ? RestState::resting : RestState::playing, std::memory_order_release); }
  // Still at rest, a sound is coming: its start waits for a period whole, and the first
  // period the card takes whole ends the rest.
  void wake_from_rest() { rest_.store(RestState::waking, std::memory_order_release); }

  // Sleeps (never spins) until the card has taken `samples` in all, or the device is lost.
  // The callback wakes it as soon as it has taken a period.
  void wait_until_played(std::uint64_t samples) const override;
  void wait_until_queued_at_most(std::size_t samples) const {
    const std::uint64_t w = written();
    if (w > samples) wait_until_taken(w - samples);
  }

  // For measuring latency: after arm_first_sound(), the callback stamps the steady-clock time
  // (ns since its epoch) as it returns the first sample that is not zero; 0 until then.
  void arm_first_sound() {
    first_sound_ns_.store(0, std::memory_order_relaxed);
    armed_.store(true, std::memory_order_release);
  }
  std::int64_t first_sound_ns() const { return first_sound_ns_.load(std::memory_order_acquire); }

 private:
  static void pull(void* self, std::uint8_t* stream, int bytes);
  // Drops the silent samples the card has already played at rest from the front of `samples`.
  std::span<const float> skip_played(std::span<const float> samples);
  void wait_until_taken(std::uint64_t samples) const;
  void stamp_first_sound(std::span<const float> popped);
  void shut();

  SampleRing ring_{kRingSamples};
  std::uint32_t device_ = 0;
  std::size_t period_ = 0;
  SDL_semaphore* taken_ = nullptr;  // posted by the callback after each period it takes
  std::atomic<bool> counting_{false};
  enum class RestState : std::uint8_t { playing, resting, waking };
  std::atomic<RestState> rest_{RestState::playing};
  std::atomic<std::uint64_t> filled_{0};    // silence played at rest, by the callback
  std::atomic<std::uint64_t> forgiven_{0};  // of it, what a sound came before (a delay)
  std::uint64_t dropped_ = 0;               // of it, the silent samples written since
  std::atomic<std::uint64_t> underruns_{0};
  std::atomic<bool> armed_{false};
  std::atomic<std::int64_t> first_sound_ns_{0};
};

}  // namespace desktop
