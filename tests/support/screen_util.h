// SPDX-License-Identifier: GPL-3.0-or-later
// Reading text and attributes off the emulated screen in tests.
#pragma once
#include <cstdint>
#include <string>

#include "pc/text_screen.h"

namespace testing_support {

// The characters of `len` cells of a row, as code page 437 bytes.
inline std::string row_text(const pc::TextScreen& s, int row, int col, int len) {
  std::string text;
  for (int c = col; c < col + len; ++c) text += static_cast<char>(s.at(row, c).ch);
  return text;
}

// True when every cell of the `len` cells has this attribute.
inline bool row_attr_is(const pc::TextScreen& s, int row, int col, int len, std::uint8_t attr) {
  for (int c = col; c < col + len; ++c)
    if (s.at(row, c).attr != attr) return false;
  return true;
}

inline bool same_cells(const pc::TextScreen& a, const pc::TextScreen& b) {
  for (int r = 0; r < pc::TextScreen::kRows; ++r)
    for (int c = 0; c < pc::TextScreen::kCols; ++c)
      if (a.at(r, c) != b.at(r, c)) return false;
  return true;
}

// A screen where every cell differs from its neighbours and half the attributes have bit 7.
inline void paint_pattern(pc::TextScreen& s) {
  for (int r = 0; r < pc::TextScreen::kRows; ++r)
    for (int c = 0; c < pc::TextScreen::kCols; ++c)
      s.set(r, c,
            {static_cast<std::uint8_t>('A' + (r * 80 + c) % 26), static_cast<std::uint8_t>(r * 16 + c * 3)});
}

}  // namespace testing_support
