// SPDX-License-Identifier: GPL-3.0-or-later
#include "frontends/web/web_host.h"

#include <algorithm>
#include <cmath>

namespace web {

void WebHost::write(std::span<const float> samples) {
  written_ += samples.size();
  page_.write_samples(samples);
}

void WebHost::take_keys(pc::Machine& machine) {
  while (!keys_.empty()) {
    machine.press_key(keys_.front());
    keys_.pop_front();
  }
}

void WebHost::pace() {
  // A ring that runs dry plays silence and does not advance samples_played, so the program
  // simply waits less; it never replays or skips what it made.
  for (;;) {
    const std::uint64_t played = page_.samples_played();
    if (written_ <= played + kLeadSamples) return;
    const std::uint64_t excess = written_ - played - kLeadSamples;
    page_.sleep_ms(static_cast<int>(std::clamp<std::uint64_t>(excess / 48, 1, 20)));
  }
}

void WebHost::sync(pc::Machine& machine) {
  take_keys(machine);
  pace();
}

void WebHost::wait_for_key(pc::Machine& machine) {
  const double start = page_.now_ms();
  page_.sleep_ms(kKeyWaitMs);
  // Virtual time follows the page's clock while the program waits; the syncs on the way
  // drain the speaker and take the keys that came.
  const double elapsed_ms = std::max(0.0, page_.now_ms() - start);
  machine.idle(pc::from_ns(static_cast<std::uint64_t>(std::llround(elapsed_ms * 1e6))));
  take_keys(machine);
}

}  // namespace web
