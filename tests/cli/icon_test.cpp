// SPDX-License-Identifier: GPL-3.0-or-later
// The icon the build draws: the banner's yellow V on its blue, at every size desktops look for.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/png_read.h"

namespace fs = std::filesystem;

namespace {

TEST(Icon, IsTheBannersYellowVOnBlueAtEverySize) {
  const fs::path dir = fs::temp_directory_path() / ("vornaby-icon-" + std::to_string(getpid()));
  ASSERT_EQ(std::system((std::string(VORNABY_ICON_TOOL) + " " + dir.string()).c_str()), 0);
  // The VGA's colours 1 and 14, as its DAC gives them.
  const picture::Rgb blue{0x00, 0x00, 0xAA}, yellow{0xFF, 0xFF, 0x55};
  for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
    const std::string side = std::to_string(size);
    const testing_support::RgbPicture icon =
        testing_support::read_png((dir / "hicolor" / (side + "x" + side) / "apps" / "vornaby.png").string());
    ASSERT_EQ(icon.width, size) << icon.error;
    ASSERT_EQ(icon.height, size);
    EXPECT_EQ(icon.at(0, 0), blue) << size;
    EXPECT_EQ(icon.at(size - 1, size - 1), blue) << size;
    int yellow_pixels = 0;
    for (const picture::Rgb& p : icon.pixels) yellow_pixels += p == yellow;
    // The V's two strokes fill about a fifth of the square; a small icon mixes its edges.
    EXPECT_GT(yellow_pixels, size * size / (size < 48 ? 20 : 8)) << size;
    // The strokes stand left and right of the centre, which the V's point is below.
    EXPECT_EQ(icon.at(size * 3 / 10, size * 3 / 10), yellow) << size;
    EXPECT_EQ(icon.at(size / 2, size * 3 / 10), blue) << size;
  }
  fs::remove_all(dir);
}

}  // namespace
