// SPDX-License-Identifier: GPL-3.0-or-later
// The browser host: samples to the page's worklet, pacing by what it has played, keys in.
#include "frontends/web/web_host.h"

#include <algorithm>
#include <cmath>

#include "dsp/format.h"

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
  // Until the cursor or blinking text next turns, or a key comes.
  const pc::VTime turn = view_.next_change();
  const double turn_ms = turn > machine.now() ? pc::to_ms(turn - machine.now()) : 0;
  const double start = page_.now_ms();
  page_.wait(std::clamp(turn_ms, 1.0, kMaxKeyWaitMs));
  // Virtual time follows the page's clock while the program waits; the syncs on the way
  // drain the speaker, show its turns and take the keys that came.
  const double elapsed_ms = std::max(0.0, page_.now_ms() - start);
  pc::VTime span = pc::from_ns(static_cast<std::uint64_t>(std::llround(elapsed_ms * 1e6)));
  // A wait that ran its course reaches the turn, whatever the rounding of the clocks.
  if (elapsed_ms >= turn_ms && turn > machine.now()) span = std::max(span, turn - machine.now());
  machine.idle(span);
  take_keys(machine);
  waiting_ = false;
}

}  // namespace web
