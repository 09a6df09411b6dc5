// SPDX-License-Identifier: GPL-3.0-or-later
// The terminal under the live loop: its bytes as keys, its screen drawn.
#pragma once
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "desktop/live_surface.h"
#include "frontends/terminal/key_decoder.h"
#include "frontends/terminal/terminal.h"
#include "pc/machine.h"

namespace terminal {

// A terminal as the live loop's surface: what it sends, decoded into keys (a lone Esc once
// the escape timeout has run out), goes to the keyboard while the terminal shows the screen
// and waits while it asks to be enlarged, where Esc, q and Alt-X leave at once (LeftEarly);
// the screen is drawn when it changed or the terminal was resized or continued.
class TerminalSurface final : public desktop::LiveSurface {
 public:
  using Clock = std::chrono::steady_clock;

  explicit TerminalSurface(TerminalIo& terminal) : terminal_(terminal) {}

  void wait_input(int timeout_ms) override;
  void take_input(pc::Machine& machine) override;
  bool stale(const pc::Machine& machine) const override;
  void present(pc::Machine& machine) override;
  int longest_wait_ms(const pc::Machine& machine, int most_ms) const override;
  // Under the screen, in the program's name.
  void show_notice(const std::string& text) override;

 private:
  TerminalIo& terminal_;
  KeyDecoder decoder_{terminal_.utf8(), terminal_.utf8_meta()};
  std::vector<std::uint16_t> keys_;
  Clock::time_point escape_since_{};
  std::uint64_t shown_version_ = ~std::uint64_t{0};
};

}  // namespace terminal
