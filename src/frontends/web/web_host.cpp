// SPDX-License-Identifier: GPL-3.0-or-later
// The browser host: samples to the page's worklet, pacing by what it has played, keys in.
#include "frontends/web/web_host.h"

#include <algorithm>
#include <cmath>

#include "dsp/format.h"
#include "vga/blink.h"

namespace web {

void WebHost::write(std::span<const float> samples) {
  sounding_ = !std::all_of(samples.begin(), samples.end(), [](float s) { return s == 0.0f; });
  if (resting_ && !sounding_) {
    dropped_ += samples.size();
    return;
  }
  written_ += samples.size();
  page_.write_samples(samples);
}

void WebHost::take_keys(pc::Machine& machine) {
  while (!keys_.empty()) {
    machine.press_key(keys_.front());
    keys_.pop_front();
  }
}

void WebHost::show(const pc::Machine& machine) {
  if (catching_up_) return;
  if (view_.update(machine.screen(), machine.now(), 1) && view_.changed_rows() > 0)
    page_.show(view_.picture(), view_.first_changed_row(), view_.changed_rows());
}

void WebHost::pace() {
  // A worklet that runs dry plays silence and does not count it, so the program simply
  // waits less; it never replays or skips what it made.
  for (;;) {
    const std::uint64_t played = page_.samples_played();
    const std::uint64_t lead = page_.lead_samples();
    if (written_ <= played + lead) return;
    page_.wait(static_cast<double>(written_ - played - lead) * 1000.0 / dsp::kSampleRate);
  }
}

void WebHost::sync(pc::Machine& machine) {
  if (!waiting_) resting_ = false;
  take_keys(machine);
  show(machine);
  pace();
}

void WebHost::wait_for_key(pc::Machine& machine) {
  waiting_ = true;
  show(machine);
  if (sounding_) {
    // The loudspeaker's decay plays out paced as sound, a sync at a time, before the rest.
    machine.idle(pc::Machine::kDefaultSyncInterval);
    take_keys(machine);
    waiting_ = false;
    return;
  }
  resting_ = true;
  // The page shows the turns of the cursor and of blinking text on its own clock meanwhile.
  const FrameView::Turns turns = view_.turns(machine.screen());
  const bool blinking = turns.rows > 0;
  if (blinking) {
    const pc::VTime next = vga::next_blink_change(machine.now());
    constexpr std::uint64_t kQuarter = vga::kCursorBlinkFrames / 2;
    page_.blink({.turns = turns,
                 .next_quarter = static_cast<int>(vga::frame_at(next) / kQuarter % 4),
                 .next_turn_ms = pc::to_ms(next - machine.now()),
                 .quarter_ms = 1000.0 * kQuarter * vga::kDotsPerFrame / vga::kDotClockHz});
  }
  const double start = page_.now_ms();
  page_.wait(kMaxKeyWaitMs);
  if (blinking) view_.shown_as(page_.blink_quarter());
  // Virtual time follows the page's clock while the program waits; the syncs on the way
  // drain the speaker and take the keys that came, and show nothing: the turns they pass
  // were the page's. What differs from the page's last picture is shown once, at the end.
  const double elapsed_ms = std::max(0.0, page_.now_ms() - start);
  catching_up_ = true;
  machine.idle(static_cast<pc::VTime>(std::llround(elapsed_ms * static_cast<double>(pc::kUnitsPerMs))));
  catching_up_ = false;
  take_keys(machine);
  show(machine);
  waiting_ = false;
}

}  // namespace web
