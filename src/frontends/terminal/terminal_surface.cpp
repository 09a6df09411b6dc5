// SPDX-License-Identifier: GPL-3.0-or-later
// The terminal's surface under the live loop: its input, picture and notices.
#include "frontends/terminal/terminal_surface.h"

#include <algorithm>

#include "desktop/signals.h"
#include "pc/bios_keys.h"

namespace terminal {

namespace {

bool leaves(std::uint16_t key) {
  const int ch = key & 0xFF;
  return key == pc::keys::kEsc || key == pc::keys::kAltX || ch == 'q' || ch == 'Q';
}

}  // namespace

void TerminalSurface::wait_input(int timeout_ms) { terminal_.wait_input(timeout_ms); }

void TerminalSurface::take_input(pc::Machine& machine) {
  const std::string bytes = terminal_.read();
  const Clock::time_point now = Clock::now();
  if (!bytes.empty()) {
    decoder_.feed(bytes, keys_);
    if (decoder_.pending()) escape_since_ = now;
  } else if (decoder_.pending() &&
             now - escape_since_ >= std::chrono::milliseconds(KeyDecoder::kEscapeTimeoutMs)) {
    decoder_.expire(keys_);
  }
  if (terminal_.screen_hidden()) {
    // The keys wait for the screen, but for those the request to enlarge offers to leave by.
    if (std::ranges::any_of(keys_, leaves)) throw desktop::LeftEarly{};
    return;
  }
  for (std::uint16_t k : keys_) machine.press_key(k);
  keys_.clear();
}

bool TerminalSurface::stale(const pc::Machine& machine) const {
  return machine.screen().version() != shown_version_ || desktop::repaint_pending();
}

void TerminalSurface::present(pc::Machine& machine) {
  terminal_.present(machine.screen());
  shown_version_ = machine.screen().version();
}

int TerminalSurface::longest_wait_ms(const pc::Machine&, int most_ms) const {
  if (!decoder_.pending()) return most_ms;
  // Until the escape timeout runs out, which makes a lone Esc the Esc key.
  const auto left = std::chrono::milliseconds(KeyDecoder::kEscapeTimeoutMs) - (Clock::now() - escape_since_);
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
  return static_cast<int>(std::clamp<std::int64_t>(ms, 1, most_ms));
}

void TerminalSurface::show_notice(const std::string& text) {
  terminal_.set_notice(text.empty() ? text : "vornaby: " + text);
}

}  // namespace terminal
