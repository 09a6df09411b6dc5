// SPDX-License-Identifier: GPL-3.0-or-later
// Enlarging the frame: exact blocks, or a 4:3 display's rows as area-weighted means.
#include "vga/scale.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {

std::uint8_t red_of_row(int y) { return static_cast<std::uint8_t>(y * 37 % 256); }

// Red changes from row to row, green along the row, blue every other row between its ends.
vga::Frame test_card(int width, int height) {
  vga::Frame f(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      std::uint8_t* p =
          f.rgb.data() +
          (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 3;
      p[0] = red_of_row(y);
      p[1] = static_cast<std::uint8_t>(x % 256);
      p[2] = y % 2 ? 255 : 0;
    }
  return f;
}

TEST(Scale, WholeFactorsMakeEveryPixelABlock) {
  const vga::Frame in = test_card(7, 5);
  for (int n : {1, 3}) {
    const vga::Frame out = vga::scale(in, n, false);
    ASSERT_EQ(out.width, 7 * n);
    ASSERT_EQ(out.height, 5 * n);
    for (int y = 0; y < out.height; ++y)
      for (int x = 0; x < out.width; ++x)
        ASSERT_EQ(out.at(x, y), in.at(x / n, y / n)) << n << ": " << x << "," << y;
  }
}

TEST(Scale, FourByThreeRowsAreTheMeanOfTheRowsTheyCover) {
  const vga::Frame in = test_card(720, 400);
  for (int n : {1, 2, 3}) {
    const vga::Frame out = vga::scale(in, n, true);
    ASSERT_EQ(out.width, 720 * n);
    ASSERT_EQ(out.height, 540 * n);
    // Output row j shows the input band [j, j + 1) * 400 / (540 n), in floating point here.
    const double band = 400.0 / (540.0 * n);
    for (int j = 0; j < out.height; ++j) {
      const double top = j * band, bottom = (j + 1) * band;
      double red = 0, blue = 0;
      for (int i = static_cast<int>(top); i < bottom && i < 400; ++i) {
        const double part = std::min<double>(bottom, i + 1) - std::max<double>(top, i);
        red += part * red_of_row(i);
        blue += part * (i % 2 ? 255 : 0);
      }
      const vga::Rgb p = out.at(5 * n, j);
      ASSERT_NEAR(p.r, red / band, 0.5 + 1e-6) << n << ": row " << j;
      ASSERT_NEAR(p.b, blue / band, 0.5 + 1e-6) << n << ": row " << j;
      ASSERT_EQ(p.g, 5) << "columns are not mixed";
      for (int x = 0; x < out.width; ++x)
        ASSERT_EQ(out.at(x, j).g, x / n % 256) << n << ": " << x << "," << j;
    }
  }
}

TEST(Scale, FourByThreeKeepsFlatAreasFlatAndSharpEdgesWithinOneRow) {
  vga::Frame in(720, 400);
  // White over black, changing between rows 199 and 200: the edge at 270 in the output.
  std::fill(in.rgb.begin(), in.rgb.begin() + 720 * 200 * 3, 255);
  const vga::Frame out = vga::scale(in, 1, true);
  for (int y = 0; y < 540; ++y) {
    const std::uint8_t want = y < 270 ? 255 : 0;
    ASSERT_EQ(out.at(100, y), (vga::Rgb{want, want, want})) << y;
  }
}

TEST(Scale, FactorsOutOfRangeAreRefused) {
  const vga::Frame in = test_card(4, 4);
  EXPECT_THROW(vga::scale(in, 0, false), std::invalid_argument);
  EXPECT_THROW(vga::scale(in, vga::kMaxScale + 1, true), std::invalid_argument);
}

}  // namespace
