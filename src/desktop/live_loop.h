// SPDX-License-Identifier: GPL-3.0-or-later
// The live loop: the host of every desktop front end, its rules written once.
#pragma once
#include <chrono>
#include <string>

#include "desktop/clock_lead.h"
#include "desktop/live_sound.h"
#include "desktop/live_surface.h"
#include "pc/machine.h"

namespace desktop {

// The machine's host on a live front end. Keys typed go to the keyboard hardware as they
// come, also while an effect plays. The picture is drawn when it is stale, at most about 60
// times a second, and at once when the program waits for a key. Virtual time is held to the
// sound card; without one (none, or it went away) to the host clock, sleeping on the input
// so that keys come in meanwhile. A wait for a key with the sound at rest sleeps on the
// input until a key comes, then makes up the virtual time the card played meanwhile. A
// close request is Alt-X, the program's own way out, pressed again at each wait for a key
// until the program leaves. Stop signals end the run by throwing Interrupted from inside the
// machine.
class LiveLoop final : public pc::Host {
 public:
  using Clock = std::chrono::steady_clock;

  static constexpr auto kFrameInterval = std::chrono::microseconds(16'667);
  // One wait for a key, after which the program looks at its keyboard buffer again: shorter
  // than the sound queue (about 20 ms), so that it never runs dry meanwhile.
  static constexpr int kKeyWaitMs = 10;
  // Paced by the card, a wait for a key goes in steps this long, each ending at a sync.
  static constexpr pc::VTime kIdleStep = pc::kUnitsPerMs / 10;
  // The longest sleep at rest: the most a stop signal taken by another thread waits.
  static constexpr int kRestWaitMs = 100;

  // Without `sound`, the run is paced by the host clock and never rests.
  explicit LiveLoop(LiveSurface& surface, LiveSound* sound = nullptr)
      : surface_(surface), sound_(sound), by_card_(sound != nullptr) {}

  void sync(pc::Machine& machine) override;
  void wait_for_key(pc::Machine& machine) override;

 private:
  void take_input(pc::Machine& machine);
  void present(pc::Machine& machine);
  void pace(pc::Machine& machine);
  void sleep_at_rest(pc::Machine& machine);

  LiveSurface& surface_;
  LiveSound* sound_;
  bool by_card_;              // paced by the card at the last sync (or, before the first, to be)
  bool catching_up_ = false;  // making up the time of a sleep at rest
  bool close_pressed_ = false;
  std::string notice_;  // as the surface shows it
  Clock::time_point last_frame_{};
  ClockLead lead_;
};

}  // namespace desktop
