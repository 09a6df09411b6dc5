// SPDX-License-Identifier: GPL-3.0-or-later
// The browser front end's host: the demo's sound sink and pc::Host in the page's worker,
// paced by what the audio worklet has played, its picture handed over when it changes.
#pragma once
#include <cstdint>
#include <deque>
#include <span>

#include "dsp/sample_sink.h"
#include "frontends/web/frame_view.h"
#include "pc/machine.h"

namespace web {

// What the host needs of the page around the module: the sound output, the screen and the
// browser's event loop.
class Page {
 public:
  virtual ~Page() = default;
  // Appends samples to what the audio worklet plays.
  virtual void write_samples(std::span<const float> samples) = 0;
  // How many of the written samples the worklet has taken so far; silence it played while
  // it had none does not count.
  virtual std::uint64_t samples_played() = 0;
  // How far ahead of what was played the program may run: enough to cover the time between
  // the worklet's reports, as the page measures it.
  virtual std::uint64_t lead_samples() = 0;
  // Gives control back to the browser until the worklet reports, a key comes or `ms` pass;
  // key events and the worklet's reports are handled meanwhile.
  virtual void wait(double ms) = 0;
  virtual double now_ms() = 0;  // a monotonic clock; it stands still while the demo is paused
  // Shows a new picture of the screen (vga::scale's 4:3 frame, 720 x 540), of which `rows`
  // rows from `first_row` on differ from the last one shown.
  virtual void show(const vga::Frame& picture, int first_row, int rows) = 0;
};

// A session's front end in a browser page. As the session's sink it passes the heard samples
// on to the worklet; as its host it hands the keys typed to the keyboard hardware at the next
// sync, shows the screen when its picture changes and holds virtual time to what has been
// played: the program runs at most the page's lead ahead of it. While the program waits for a
// key, the sound's decay plays out as any sound does; then virtual time follows the page's
// clock and the silence made meanwhile is not sent, so that the worklet holds nothing before
// the sound of the next key.
class WebHost final : public pc::Host, public dsp::SampleSink {
 public:
  // The longest a wait for a key gives the browser at once, when nothing on the screen turns.
  static constexpr double kMaxKeyWaitMs = 500;

  explicit WebHost(Page& page) : page_(page) {}

  // A key pressed on the page, handed to the machine at the next sync.
  void press(std::uint16_t code) { keys_.push_back(code); }
  void write(std::span<const float> samples) override;
  void sync(pc::Machine& machine) override;
  void wait_for_key(pc::Machine& machine) override;
  // Shows the screen if its picture changed since last shown: at every sync, and once more
  // when the program has ended.
  void show(const pc::Machine& machine);
  std::uint64_t samples_written() const { return written_; }  // sent to the page
  std::uint64_t samples_dropped() const { return dropped_; }  // silence at rest, not sent

 private:
  void take_keys(pc::Machine& machine);
  void pace();

  Page& page_;
  FrameView view_;
  std::deque<std::uint16_t> keys_;
  std::uint64_t written_ = 0;
  std::uint64_t dropped_ = 0;
  bool waiting_ = false;   // within wait_for_key
  bool sounding_ = false;  // the last samples were not all silence
  bool resting_ = false;   // waiting for a key in silence, until the program runs on
};

}  // namespace web
