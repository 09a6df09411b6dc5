// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdint>
#include <deque>
#include <span>

#include "dsp/sample_sink.h"
#include "pc/machine.h"

namespace web {

// What the host needs of the page around the module: the sound output and the browser's
// event loop.
class Page {
 public:
  virtual ~Page() = default;
  // Appends samples to the ring the audio worklet plays.
  virtual void write_samples(std::span<const float> samples) = 0;
  // How many of the written samples the worklet has taken so far; silence played while the
  // ring was dry does not count.
  virtual std::uint64_t samples_played() = 0;
  // Gives control back to the browser for about `ms` milliseconds, less when a key is pressed
  // meanwhile; key events, frames and the worklet's reports are handled meanwhile.
  virtual void sleep_ms(int ms) = 0;
  virtual double now_ms() = 0;  // a monotonic clock
};

// A session's front end in a browser page. As the session's sink it passes the heard samples
// on to the worklet's ring; as its host it hands the keys typed to the keyboard hardware at
// the next sync and holds virtual time to what has been played: the program runs at most
// kLeadSamples ahead of it.
class WebHost final : public pc::Host, public dsp::SampleSink {
 public:
  static constexpr std::uint64_t kLeadSamples = 960;  // 20 ms
  // Longer than the browser's timer step, shorter than the lead, so the ring never runs dry
  // while the program waits for a key.
  static constexpr int kKeyWaitMs = 8;

  explicit WebHost(Page& page) : page_(page) {}

  // A key pressed on the page, handed to the machine at the next sync.
  void press(std::uint16_t code) { keys_.push_back(code); }
  void write(std::span<const float> samples) override;
  void sync(pc::Machine& machine) override;
  void wait_for_key(pc::Machine& machine) override;
  std::uint64_t samples_written() const { return written_; }

 private:
  void take_keys(pc::Machine& machine);
  void pace();

  Page& page_;
  std::deque<std::uint16_t> keys_;
  std::uint64_t written_ = 0;
};

}  // namespace web
