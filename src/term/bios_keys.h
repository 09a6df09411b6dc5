#pragma once
#include <cstdint>
#include <string>

#include "pc/bios_keys.h"

// The terminal's side of the key codes: which key types a character, and readable names.
namespace term::keys {

using namespace pc::keys;

// The key that types this byte: printable ASCII with its scan code, control characters as
// Ctrl plus a key (CR and LF as Enter, BS and DEL as Backspace); 0 when no key types it.
std::uint16_t ascii_key(std::uint8_t ch);
// Alt plus the key that types this ASCII character (a letter in either case, a digit, - or
// =), character byte 0; 0 when the BIOS gives no code for it.
std::uint16_t alt_key(std::uint8_t ch);
// A readable name for a key code ("Enter", "Alt-X", "'q'", "0x2C1A").
std::string key_name(std::uint16_t code);

}  // namespace term::keys
