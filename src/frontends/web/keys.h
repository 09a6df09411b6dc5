// SPDX-License-Identifier: GPL-3.0-or-later
// The page's key names (KeyboardEvent.key and modifiers) as the BIOS key codes of a PC keyboard.
#pragma once
#include <cstdint>
#include <string_view>

namespace web {

enum Modifier : unsigned { kShift = 1, kCtrl = 2, kAlt = 4 };

// The BIOS key code of a key as the page names it, held with `modifiers` (Modifier bits): the
// browser's name of a key that types no character ("Enter", "Escape", "ArrowUp", "Home",
// "F1"), through the machine layer's key table (pc::keys::key_code) as the window's keys go;
// or a single character as typed: with Alt, Alt plus that key; with Ctrl, Ctrl plus a letter;
// a control character as such. 0 when the BIOS has no code for it.
std::uint16_t bios_key(std::string_view name, unsigned modifiers);

}  // namespace web
