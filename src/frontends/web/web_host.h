#pragma once
#include <cstdint>
#include <deque>
#include <span>

#include "app/audio_pipe.h"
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
  // Gives control back to the browser for about `ms` milliseconds; key events, frames and the
  // worklet's reports are handled meanwhile.
  virtual void sleep_ms(int ms) = 0;
  virtual double now_ms() = 0;  // a monotonic clock
};

// The machine's host in a browser page: keys typed go to the keyboard hardware at the next
// sync, the speaker goes through the synthesizer into the worklet's ring, and virtual time is
// held to what has been played: the program runs at most kLeadSamples ahead of it.
class WebHost final : public pc::Host {
 public:
  static constexpr std::uint64_t kLeadSamples = 960;  // 20 ms
  // Longer than the browser's timer step, shorter than the lead, so the ring never runs dry
  // while the program waits for a key.
  static constexpr int kKeyWaitMs = 8;

  WebHost(pc::Machine& machine, Page& page);

  // A key pressed on the page, handed to the machine at the next sync.
  void press(std::uint16_t code) { keys_.push_back(code); }
  void sync(pc::Machine& machine) override;
  void wait_for_key(pc::Machine& machine) override;
  // Writes the last samples, up to the machine's present time.
  void finish() { pipe_.finish(); }
  std::uint64_t samples_written() const { return pipe_.samples_written(); }

 private:
  void take_keys(pc::Machine& machine);
  void pace();

  Page& page_;
  app::AudioPipe pipe_;
  std::deque<std::uint16_t> keys_;
};

}  // namespace web
