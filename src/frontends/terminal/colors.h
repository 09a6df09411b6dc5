// SPDX-License-Identifier: GPL-3.0-or-later
// The terminal's colours: how many it shows and the nearest to each VGA colour.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace terminal {

// How many colours the terminal can show, best first.
enum class ColorMode : std::uint8_t {
  truecolor,  // 24-bit SGR 38;2 / 48;2 with the VGA palette itself
  xterm256,   // the nearest colours of the xterm 256-colour cube and grey ramp
  ansi16,     // the 16 ANSI colours (90-97 for bright foregrounds)
  ansi8,      // 8 ANSI colours, bold for bright foregrounds
  mono,       // no colour: bold for bright, reverse for a coloured background
};

// From $COLORTERM and the terminfo colour count.
ColorMode choose_color_mode(std::string_view colorterm, int colors);

// The xterm-256 colour nearest to a VGA colour.
int xterm256_color(int index);

// Appends the SGR sequence that shows a PC attribute (bit 7 blink, bits 4-6 background,
// bits 0-3 foreground), starting from all attributes off.
void append_sgr(std::string& out, std::uint8_t attr, ColorMode mode);

}  // namespace terminal
