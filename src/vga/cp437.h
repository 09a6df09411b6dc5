// SPDX-License-Identifier: GPL-3.0-or-later
// Code page 437 to Unicode and to plain ASCII.
#pragma once
#include <cstdint>
#include <string>

namespace vga {

// Code page 437 as a PC colour adapter shows it: 0x00 and 0xFF blank, 0x01-0x1F and 0x7F as
// their glyphs (smileys, card suits, arrows, house).
char32_t cp437_to_unicode(std::uint8_t ch);
// A plain ASCII stand-in for terminals without UTF-8: box lines as + - |, blocks as #,
// shades as :, accented letters as their base letter.
char cp437_to_ascii(std::uint8_t ch);

void append_utf8(std::string& out, char32_t cp);

}  // namespace vga
