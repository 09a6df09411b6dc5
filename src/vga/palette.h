// SPDX-License-Identifier: GPL-3.0-or-later
// The 16 colours a VGA shows in text mode.
#pragma once
#include <cstdint>

namespace vga {

struct Rgb {
  std::uint8_t r, g, b;
  bool operator==(const Rgb&) const = default;
};

// The 16 colours a VGA shows in text mode (colour 6 is brown, not dark yellow); the index is
// taken modulo 16.
Rgb text_color(int index);

}  // namespace vga
