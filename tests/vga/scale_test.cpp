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

// A frame that changed within a box, rescaled there only, is what scaling it whole gives,
// and every pixel outside the box returned is as it was.
TEST(Scale, RescalingWhereTheFrameChangedGivesTheWholeScale) {
  // A tenth of the frame each way, its rows in the frame's proportion to the 4:3 picture's.
  const vga::Frame before = test_card(72, 40);
  const vga::Box boxes[] = {
      {0, 0, 9, 16},     // the top left cell
      {63, 24, 72, 40},  // the bottom right corner
      {35, 20, 36, 21},  // one pixel
      {0, 16, 72, 32},   // a whole row of cells
      {10, 3, 40, 21},   // cells' edges nowhere
  };
  for (const bool aspect : {false, true})
    for (int n = 1; n <= vga::kMaxScale; ++n)
      for (const vga::Box& box : boxes) {
        SCOPED_TRACE(testing::Message() << "factor " << n << (aspect ? " 4:3" : "") << " box " << box.x0
                                        << "," << box.y0 << " to " << box.x1 << "," << box.y1);
        vga::Frame after = before;
        for (int y = box.y0; y < box.y1; ++y)
          for (int x = box.x0; x < box.x1; ++x)
            after.rgb[(static_cast<std::size_t>(y) * 72 + static_cast<std::size_t>(x)) * 3 + 1] ^= 0xA5;
        vga::Frame out = vga::scale(before, n, aspect);
        const vga::Frame old = out;
        const vga::Box drawn = vga::rescale(after, n, aspect, box, out);
        const vga::Frame want = vga::scale(after, n, aspect);
        ASSERT_EQ(out.rgb, want.rgb);
        for (int y = 0; y < out.height; ++y)
          for (int x = 0; x < out.width; ++x)
            if (x < drawn.x0 || x >= drawn.x1 || y < drawn.y0 || y >= drawn.y1) {
              ASSERT_EQ(out.at(x, y), old.at(x, y)) << "drawn outside the box returned at " << x << "," << y;
            }
        EXPECT_EQ(drawn.x1 - drawn.x0, (box.x1 - box.x0) * n);
        EXPECT_LE(drawn.y1 - drawn.y0, (box.y1 - box.y0) * out.height / 40 + 2)
            << "more rows than it reaches";
      }
}

TEST(Scale, FactorsOutOfRangeAreRefused) {
  const vga::Frame in = test_card(4, 4);
  EXPECT_THROW(vga::scale(in, 0, false), std::invalid_argument);
  EXPECT_THROW(vga::scale(in, vga::kMaxScale + 1, true), std::invalid_argument);
}

}  // namespace
