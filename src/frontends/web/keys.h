// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdint>
#include <string_view>

namespace web {

enum Modifier : unsigned { kShift = 1, kCtrl = 2, kAlt = 4 };

// The BIOS key code of a key as the page names it: a single character as typed (printable
// ASCII, or a control character for Ctrl plus a letter), or the browser's name of a
// special key ("Enter", "Escape", "ArrowUp", "Home", "F1"). `modifiers` (Modifier bits)
// make Alt plus a character, Shift-Tab and the Ctrl cursor keys. 0 when the BIOS has no code.
std::uint16_t bios_key(std::string_view name, unsigned modifiers);

}  // namespace web
