// SPDX-License-Identifier: GPL-3.0-or-later
// The window under the live loop: SDL's events as keys, the VGA's frames drawn.
#pragma once
#include <chrono>
#include <cstdint>
#include <vector>

#include "desktop/live_surface.h"
#include "frontends/window/display.h"
#include "frontends/window/key_events.h"
#include "pc/machine.h"
#include "vga/frame.h"

union SDL_Event;

namespace window {

// A window as the live loop's surface: the keys typed in it go to the keyboard; the VGA's
// frame is stale when the screen changed, the cursor or blinking text turns, or the window
// was uncovered or resized, and only the cells that differ from the frame shown are drawn
// again; a sleep on its events ends for the cursor's next turn, so that it blinks on time.
// Alt-Enter toggles full screen. Closing the window is the close request the loop turns into
// Alt-X.
class WindowSurface final : public desktop::LiveSurface {
 public:
  using Clock = std::chrono::steady_clock;

  // Looking at the display for events costs a system call or two; a few milliseconds
  // between looks are nothing to a typist.
  static constexpr auto kEventInterval = std::chrono::milliseconds(4);

  explicit WindowSurface(Display& display) : display_(display) {}

  void wait_input(int timeout_ms) override;
  void take_input(pc::Machine& machine) override;
  bool stale(const pc::Machine& machine) const override;
  void present(pc::Machine& machine) override;
  int longest_wait_ms(const pc::Machine& machine, int most_ms) const override;
  bool closing() const override { return close_requested_; }

 private:
  void handle(const SDL_Event& event, pc::Machine& machine);

  Display& display_;
  KeyEvents keys_;
  std::vector<std::uint16_t> codes_;
  vga::Frame frame_;
  std::vector<vga::Box> changed_;  // of the frame, since the one shown before
  bool drawn_ = false;
  pc::TextScreen shown_;  // as the frame shows it, with the blink phases
  bool text_phase_shown_ = false;
  bool cursor_phase_shown_ = false;
  std::uint64_t shown_version_ = ~std::uint64_t{0};
  static constexpr pc::VTime kNever = ~pc::VTime{0};
  pc::VTime next_turn_ = 0;  // when the cursor or blinking text next changes
  bool damaged_ = false;     // the window was uncovered or resized
  bool close_requested_ = false;
  Clock::time_point last_pump_{};
};

}  // namespace window
