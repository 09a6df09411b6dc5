// SPDX-License-Identifier: GPL-3.0-or-later
// The BIOS video service (interrupt 0x10) on the text page, and the bell its teletype rings.
#pragma once
#include <cstdint>

#include "pc/machine.h"
#include "pc/vtime.h"

// The BIOS video service (interrupt 0x10) on the colour text page 0, and the bell the
// teletype function sounds.
namespace pc {

// Function 0x02: set the cursor position of page 0.
void bios_set_cursor(Machine& m, int row, int col);
// Function 0x09: `count` cells from the cursor on, row-major, take the character and the
// attribute; the cursor does not move and cells past the end of the page are dropped.
void bios_write_char_attr(Machine& m, std::uint8_t ch, std::uint8_t attr, std::uint16_t count);
// Function 0x0E: teletype output with CR, LF, backspace and bell; printable characters keep
// the cell's attribute, advance the cursor and wrap, and the page scrolls up past its end.
void bios_teletype(Machine& m, std::uint8_t ch);

// The bell of the teletype function: channel 2 at divisor 0x533 (about 896 Hz) through the
// speaker gate for kBellLength, every port access traced as the BIOS's.
inline constexpr std::uint16_t kBellDivisor = 0x533;
inline constexpr VTime kBellLength = 250 * kUnitsPerMs;
void bios_beep(Machine& m);

}  // namespace pc
