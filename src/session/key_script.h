// SPDX-License-Identifier: GPL-3.0-or-later
// Key lists for scripted runs, and their parser.
#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

#include "pc/vtime.h"

namespace session {

// One key of a scripted run. An untimed key is handed to the keyboard when the program next
// waits for a key; a timed one `delay` after the previous key was handed over (or after the
// start of the run), whatever the program is doing then.
struct ScriptKey {
  std::uint16_t code = 0;
  bool timed = false;
  pc::VTime delay = 0;
  friend bool operator==(const ScriptKey&, const ScriptKey&) = default;
};

// Parses a key list: whitespace-separated key names Enter, Esc, Up, Down, Left, Right, Home,
// End, Tab, Backspace, Space (any case), Alt-X and Alt-<letter or digit>, single characters,
// 0xNNNN raw codes, and @MS before a key to time it MS milliseconds after the previous one.
// Throws std::invalid_argument with a message naming the bad token.
std::vector<ScriptKey> parse_key_script(std::string_view script);

// The key names parse_key_script takes, as it spells them: "Enter", "Esc", ...
std::vector<std::string_view> key_names();

}  // namespace session
