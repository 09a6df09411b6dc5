// SPDX-License-Identifier: GPL-3.0-or-later
// Tests of PNG bytes, read back through libpng.
#include "picture/png_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

#include "picture/spectrogram_chart.h"
#include "support/png_read.h"

namespace {

namespace fs = std::filesystem;

struct TempDir {
  fs::path path = fs::temp_directory_path() / ("vornaby-png-" + std::to_string(getpid()));
  TempDir() { fs::create_directories(path); }
  ~TempDir() { fs::remove_all(path); }
};

picture::Raster chart_of_a_sweep() {
  std::vector<float> sweep(24'000);
  double phase = 0;
  for (std::size_t i = 0; i < sweep.size(); ++i) {
    phase += 2 * std::numbers::pi * (200 + 0.6 * static_cast<double>(i)) / 48'000;
    sweep[i] = static_cast<float>(0.5 * std::sin(phase));
  }
  return picture::spectrogram_chart(sweep, 48'000, "sweep 200 Hz - 14.6 kHz");
}

TEST(PngFile, ReadsBackAsTheSamePixelsAndSize) {
  const TempDir dir;
  const picture::Raster r = chart_of_a_sweep();
  const std::string path = (dir.path / "sweep.png").string();
  const std::string bytes = picture::encode_png(r, picture::chart_palette(), "sweep");
  std::ofstream(path, std::ios::binary) << bytes;
  const testing_support::RgbPicture back = testing_support::read_png(path);
  ASSERT_TRUE(back.error.empty()) << back.error;
  ASSERT_EQ(back.width, 800);
  ASSERT_EQ(back.height, 300);
  int differing = 0;
  for (int y = 0; y < r.height; ++y)
    for (int x = 0; x < r.width; ++x) differing += !(back.at(x, y) == picture::chart_palette()[r.at(x, y)]);
  EXPECT_EQ(differing, 0);
  EXPECT_LT(fs::file_size(path), 40'000u);
}

TEST(PngFile, RgbPicturesReadBackAsTheSameBytes) {
  const TempDir dir;
  const int width = 37, height = 11;
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width * height * 3));
  for (std::size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<std::uint8_t>(i * 7919 % 251);
  const std::string path = (dir.path / "rgb.png").string();
  std::ofstream(path, std::ios::binary) << picture::encode_rgb_png(width, height, rgb, "rgb");
  const testing_support::RgbPicture back = testing_support::read_png(path);
  ASSERT_TRUE(back.error.empty()) << back.error;
  ASSERT_EQ(back.width, width);
  ASSERT_EQ(back.height, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const std::size_t i = static_cast<std::size_t>((y * width + x) * 3);
      ASSERT_EQ(back.at(x, y), (picture::Rgb{rgb[i], rgb[i + 1], rgb[i + 2]})) << x << "," << y;
    }
  EXPECT_THROW(picture::encode_rgb_png(width, height + 1, rgb, ""), std::invalid_argument);
  EXPECT_THROW(picture::encode_rgb_png(0, 0, {}, ""), std::invalid_argument);
}
}  // namespace
