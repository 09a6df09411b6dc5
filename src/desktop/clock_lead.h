// SPDX-License-Identifier: GPL-3.0-or-later
// Pacing a live run to the host clock when there is no sound card.
#pragma once
#include <chrono>

#include "pc/vtime.h"

namespace desktop {

// Holds a live run without a sound card to the host clock: virtual time runs at most kMaxLead
// ahead of real time from the first look on. A run that fell more than kResync behind (the
// process was suspended, the screen was slow) starts anew from there rather than racing.
// The front end sleeps for what wait_ms() says, on its own input, so keys come in meanwhile.
class ClockLead {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr auto kMaxLead = std::chrono::milliseconds(20);
  static constexpr auto kResync = std::chrono::milliseconds(200);

  // Milliseconds to wait before the machine's time `now` is due; 0 when the run may go on.
  int wait_ms(pc::VTime now);

 private:
  bool anchored_ = false;
  Clock::time_point anchor_host_{};
  pc::VTime anchor_virtual_ = 0;
};

}  // namespace desktop
