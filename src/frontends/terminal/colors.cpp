// SPDX-License-Identifier: GPL-3.0-or-later
// The VGA's colours on terminals of 24-bit, 256, 16 or 8 colours.
#include "frontends/terminal/colors.h"

#include <array>

#include "vga/palette.h"

namespace terminal {

namespace {

// Indices into the fixed part of the xterm palette (16-255), which themes leave alone.
constexpr std::array<int, 16> kXterm = {16,  19, 34, 37, 124, 127, 130, 248,
                                        240, 63, 83, 87, 203, 207, 227, 231};

// ANSI colour numbers run black, red, green, yellow, blue, magenta, cyan, white; the PC's
// run black, blue, green, cyan, red, magenta, brown, light grey.
constexpr std::array<int, 8> kAnsi = {0, 4, 2, 6, 1, 5, 3, 7};

void append_number(std::string& out, int n) { out += std::to_string(n); }

}  // namespace

ColorMode choose_color_mode(std::string_view colorterm, int colors) {
  if (colorterm == "truecolor" || colorterm == "24bit") return ColorMode::truecolor;
  if (colors >= 256) return ColorMode::xterm256;
  if (colors >= 16) return ColorMode::ansi16;
  if (colors >= 8) return ColorMode::ansi8;
  return ColorMode::mono;
}

int xterm256_color(int index) { return kXterm[static_cast<std::size_t>(index & 15)]; }

void append_sgr(std::string& out, std::uint8_t attr, ColorMode mode) {
  const int fg = attr & 0x0F;
  const int bg = (attr >> 4) & 0x07;
  out += "\x1b[0";
  if (attr & 0x80) out += ";5";
  auto rgb = [&](const char* lead, int index) {
    const vga::Rgb c = vga::text_color(index);
    out += lead;
    append_number(out, c.r);
    out += ';';
    append_number(out, c.g);
    out += ';';
    append_number(out, c.b);
  };
  switch (mode) {
    case ColorMode::truecolor:
      rgb(";38;2;", fg);
      rgb(";48;2;", bg);
      break;
    case ColorMode::xterm256:
      out += ";38;5;";
      append_number(out, xterm256_color(fg));
      out += ";48;5;";
      append_number(out, xterm256_color(bg));
      break;
    case ColorMode::ansi16:
      out += ';';
      append_number(out, (fg & 8 ? 90 : 30) + kAnsi[static_cast<std::size_t>(fg & 7)]);
      out += ';';
      append_number(out, 40 + kAnsi[static_cast<std::size_t>(bg)]);
      break;
    case ColorMode::ansi8:
      if (fg & 8) out += ";1";
      out += ';';
      append_number(out, 30 + kAnsi[static_cast<std::size_t>(fg & 7)]);
      out += ';';
      append_number(out, 40 + kAnsi[static_cast<std::size_t>(bg)]);
      break;
    case ColorMode::mono:
      if (fg & 8) out += ";1";
      if (bg != 0) out += ";7";
      break;
  }
  out += 'm';
}

}  // namespace terminal
