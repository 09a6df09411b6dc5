// SPDX-License-Identifier: GPL-3.0-or-later
// SDL's key and text events to BIOS key codes.
#pragma once
#include <cstdint>
#include <vector>

union SDL_Event;

namespace window {

// SDL's key and text events as BIOS key codes of a US keyboard. Keys that type no character
// (cursor, editing and function keys, Enter, Esc), Alt and Ctrl with a letter come from the
// key events through the machine's table; printable characters come from the text events,
// so that Shift and the layout give the character the user sees on the key.
class KeyEvents {
 public:
  // Appends the codes `event` gives, if any.
  void translate(const SDL_Event& event, std::vector<std::uint16_t>& codes);

 private:
  // The last key event gave its code itself: the text event that follows it is the same key.
  bool text_taken_ = false;
};

// Alt-Enter, which toggles full screen rather than reaching the program.
bool is_fullscreen_toggle(const SDL_Event& event);

}  // namespace window
