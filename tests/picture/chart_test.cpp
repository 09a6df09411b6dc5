// SPDX-License-Identifier: GPL-3.0-or-later
// Tests of the spectrogram chart's rows, colours and lettering.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <set>
#include <string>
#include <vector>

#include "picture/lettering.h"
#include "picture/spectrogram_chart.h"

namespace {

constexpr double kRate = 48'000;

std::vector<float> sine(double hz, double amplitude, std::size_t n) {
  std::vector<float> s(n);
  for (std::size_t i = 0; i < n; ++i)
    s[i] =
        static_cast<float>(amplitude * std::sin(2 * std::numbers::pi * hz * static_cast<double>(i) / kRate));
  return s;
}

TEST(SpectrogramChart, AToneIsDrawnInTheRowOfItsFrequencyInItsLevelsColour) {
  const picture::Raster r = picture::spectrogram_chart(sine(1000, 0.05, 48'000), kRate, "tone");
  ASSERT_EQ(r.width, picture::kChartWidth);
  ASSERT_EQ(r.height, picture::kChartHeight);
  const int row = picture::chart_pixel_row(1000);
  EXPECT_EQ(row, picture::kPlotTop + picture::kPlotHeight - 1 - 12) << "rows of 80 Hz from the bottom";
  for (int x = picture::kPlotLeft + 20; x < picture::kPlotLeft + picture::kPlotWidth - 20; x += 17) {
    EXPECT_EQ(r.at(x, row), picture::chart_level_colour(-26.02)) << "a twentieth of full scale, column " << x;
    for (int y = picture::kPlotTop; y < picture::kPlotTop + picture::kPlotHeight; ++y)
      ASSERT_LE(r.at(x, y), r.at(x, row)) << "nothing is louder than the tone, at " << x << "," << y;
    EXPECT_EQ(r.at(x, picture::chart_pixel_row(5000)), picture::kFloor) << "far from the tone";
  }
}

TEST(SpectrogramChart, SilenceIsTheFloorColourOverTheWholePlot) {
  for (const std::size_t n : {std::size_t{0}, std::size_t{48'000}}) {
    const std::vector<float> silence(n);
    const picture::Raster r = picture::spectrogram_chart(silence, kRate, "silence");
    for (int y = picture::kPlotTop; y < picture::kPlotTop + picture::kPlotHeight; ++y)
      for (int x = picture::kPlotLeft; x < picture::kPlotLeft + picture::kPlotWidth; ++x)
        ASSERT_EQ(r.at(x, y), picture::kFloor) << n << " samples, at " << x << "," << y;
  }
}

TEST(SpectrogramChart, LevelsGetDarkerFromTheFloorToFullScale) {
  const auto palette = picture::chart_palette();
  const auto luma = [&](std::uint8_t i) {
    const picture::Rgb c = palette[i];
    return 0.299 * c.r + 0.587 * c.g + 0.114 * c.b;
  };
  struct Case {
    double db;
    int colour;
  };
  for (const Case c :
       {Case{picture::Spectrogram::kSilenceDb, picture::kFloor}, Case{-100.01, picture::kFloor},
        Case{-100, picture::kFirstLevel}, Case{-90.01, picture::kFirstLevel},
        Case{-90, picture::kFirstLevel + 1}, Case{-0.01, picture::kFirstLevel + 9},
        Case{0, picture::kFirstLevel + 9}, Case{6, picture::kFirstLevel + 9}})
    EXPECT_EQ(picture::chart_level_colour(c.db), c.colour) << c.db << " dB";
  ASSERT_EQ(palette.size(), picture::kFirstLevel + picture::kLevels);
  for (std::uint8_t colour = picture::kFirstLevel; colour < palette.size(); ++colour)
    EXPECT_LT(luma(colour), luma(static_cast<std::uint8_t>(colour - 1)) - 10) << "colour " << int{colour};
  EXPECT_GT(luma(picture::kPaper), luma(picture::kInk) + 200);
}

TEST(SpectrogramChart, EveryPrintableCharacterHasAGlyphOfItsOwn) {
  std::set<std::vector<std::uint8_t>> seen;
  for (char c = '!'; c <= '~'; ++c) {
    picture::Raster r(picture::kGlyphWidth, picture::kGlyphHeight, 0);
    picture::draw_text(r, 0, 0, std::string(1, c), 1);
    EXPECT_NE(std::count(r.pixels.begin(), r.pixels.end(), 1), 0) << c;
    EXPECT_TRUE(seen.insert(r.pixels).second) << c << " looks like another character";
  }
  EXPECT_EQ(picture::text_width("20 kHz"), 6 * picture::kAdvance - 1);
}

}  // namespace
