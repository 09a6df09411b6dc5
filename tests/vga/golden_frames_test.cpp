// SPDX-License-Identifier: GPL-3.0-or-later
// The demo's own screens as the VGA shows them. The hashes pin every pixel; after a deliberate
// change of the picture, look at the new frames (build/vga_pictures FOLDER writes them as PNG) before
// taking the hashes the failures print.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

#include "pc/machine.h"
#include "pc/platform.h"
#include "program/shell/program.h"
#include "support/demo_run.h"
#include "vga/blink.h"
#include "vga/rasterizer.h"

namespace {

using testing_support::DemoRun;
using testing_support::run_demo;

std::uint64_t frame_hash(const vga::Frame& f) {
  std::uint64_t h = 0xcbf29ce484222325;
  for (const std::uint8_t byte : f.rgb) {
    h ^= byte;
    h *= 0x100000001b3;
  }
  return h;
}

vga::Frame frame_of(const DemoRun& run) {
  vga::Frame f;
  vga::rasterize(run.shots.back(), run.times.back(), f);
  return f;
}

TEST(GoldenFrames, MainScreenAndTwoPulldownsAsTheDemoWaitsForAKey) {
  struct Case {
    const char* name;
    const char* keys;
    std::uint64_t hash;
  };
  const Case cases[] = {
      {"main screen", "", 10347579145413993668u},
      {"Voodoo pull-down", "v", 11531152553152987644u},
      {"AsseMbler pull-down", "m", 16985748335128344310u},
  };
  for (const Case& c : cases) {
    const DemoRun run = run_demo(c.keys);
    ASSERT_FALSE(run.exit_status.has_value()) << c.name;
    EXPECT_EQ(frame_hash(frame_of(run)), c.hash) << c.name << " at " << pc::to_ms(run.times.back()) << " ms";
  }
}

pc::TextScreen screen_test_card() {
  pc::Machine machine;
  pc::Bind bind(machine);
  shell::draw_test_card();
  return machine.screen();
}

// The card holds every character, every attribute (the lower half blinking) and boxes of every
// line style; blinking text and the cursor (on the key line) are both shown in frame 0 and
// both hidden in frame 24.
TEST(GoldenFrames, ScreenTestCardWithBlinkShownAndHidden) {
  const pc::TextScreen card = screen_test_card();
  vga::Frame shown, hidden;
  vga::rasterize(card, 0, shown);
  vga::rasterize(card, vga::frame_start(24), hidden);
  EXPECT_EQ(frame_hash(shown), 10821433875545604001u);
  EXPECT_EQ(frame_hash(hidden), 13040662298905428938u);
  // Attributes 0x80-0xFF, two cells each from row 10, column 1: hidden, only the background
  // of bits 4-6 is left; shown, the digits are there unless their colour is that background.
  const std::array<vga::Rgb, 8> backgrounds = {{{0x00, 0x00, 0x00},
                                                {0x00, 0x00, 0xAA},
                                                {0x00, 0xAA, 0x00},
                                                {0x00, 0xAA, 0xAA},
                                                {0xAA, 0x00, 0x00},
                                                {0xAA, 0x00, 0xAA},
                                                {0xAA, 0x55, 0x00},
                                                {0xAA, 0xAA, 0xAA}}};
  for (int bg = 8; bg < 16; ++bg)
    for (int fg = 0; fg < 16; ++fg) {
      const vga::Rgb back = backgrounds[static_cast<std::size_t>(bg - 8)];
      int hidden_dots = 0, shown_dots = 0;
      for (int y = (2 + bg) * 16; y < (3 + bg) * 16; ++y)
        for (int x = (1 + 2 * fg) * 9; x < (3 + 2 * fg) * 9; ++x) {
          hidden_dots += !(hidden.at(x, y) == back);
          shown_dots += !(shown.at(x, y) == back);
        }
      EXPECT_EQ(hidden_dots, 0) << "attribute " << bg * 16 + fg;
      EXPECT_EQ(shown_dots > 0, fg != bg - 8) << "attribute " << bg * 16 + fg;
    }
}

// Independent of the hashes: the light blue on grey desktop shade (0xB2: dots DD, 77 on
// alternate lines) tiles down the screen, and the logo window's dark grey frame on blue is
// one unbroken line from corner to corner.
TEST(GoldenFrames, MainScreenShadesTileAndBoxLinesJoin) {
  const vga::Frame f = frame_of(run_demo(""));
  const vga::Rgb light_blue{0x55, 0x55, 0xFF}, grey{0xAA, 0xAA, 0xAA};
  const vga::Rgb dark_grey{0x55, 0x55, 0x55}, blue{0x00, 0x00, 0xAA};
  for (int y = 16; y < 5 * 16; ++y) {
    const std::string want = y % 2 ? ".###.###." : "##.###.#.";
    for (int col = 0; col < 80; ++col) {
      std::string have;
      for (int x = 0; x < 9; ++x) {
        const vga::Rgb p = f.at(col * 9 + x, y);
        have += p == light_blue ? '#' : p == grey ? '.' : '?';
      }
      ASSERT_EQ(have, want) << "line " << y << ", column " << col;
    }
  }
  // ┌ at row 5, column 5 to ┐ at column 73: scan line 7 from dot 3 of the first to dot 4 of
  // the last; │ down column 5, dots 3-4, to └ at row 20.
  const int line_y = 5 * 16 + 7;
  for (int x = 5 * 9 + 3; x <= 73 * 9 + 4; ++x) ASSERT_EQ(f.at(x, line_y), dark_grey) << x;
  EXPECT_EQ(f.at(5 * 9 + 2, line_y), blue);
  EXPECT_EQ(f.at(73 * 9 + 5, line_y), blue);
  for (int y = line_y; y <= 20 * 16 + 7; ++y) {
    ASSERT_EQ(f.at(5 * 9 + 3, y), dark_grey) << y;
    ASSERT_EQ(f.at(5 * 9 + 4, y), dark_grey) << y;
    ASSERT_EQ(f.at(5 * 9 + 5, y), y == line_y || y == 20 * 16 + 7 ? dark_grey : blue) << y;
  }
}

}  // namespace
