// SPDX-License-Identifier: GPL-3.0-or-later
// The VGA's frame clock against virtual time: 28.322 MHz / (900 x 449) = 70.0866 frames a second.
#include "vga/blink.h"

#include <gtest/gtest.h>

namespace {

TEST(VgaFrames, SeventyPointZeroEightSixSixASecond) {
  EXPECT_EQ(vga::frame_at(0), 0u);
  EXPECT_EQ(vga::frame_at(pc::kUnitsPerSecond), 70u);
  EXPECT_EQ(vga::frame_at(1000 * pc::kUnitsPerSecond), 70'086u);
  EXPECT_EQ(vga::frame_at(100'000 * pc::kUnitsPerSecond), 7'008'661u);
  // After ten years the count is still exact: 22,117,652,739 frames (70.08661222 x 315,576,000 s).
  EXPECT_EQ(vga::frame_at(315'576'000 * pc::kUnitsPerSecond), 22'117'652'739u);
}

TEST(VgaFrames, EachFrameBeginsWhereTheCountStepsUp) {
  for (const std::uint64_t n : {1ull, 2ull, 8ull, 70ull, 14'161ull, 14'162ull, 123'456'789ull}) {
    const pc::VTime start = vga::frame_start(n);
    EXPECT_EQ(vga::frame_at(start), n) << n;
    EXPECT_EQ(vga::frame_at(start - 1), n - 1) << n;
  }
  // A frame lasts 14.268 ms.
  EXPECT_NEAR(pc::to_ms(vga::frame_start(1)), 14.2681, 0.0001);
}

TEST(VgaFrames, BlinkChangesComeEveryEightFrames) {
  EXPECT_EQ(vga::next_blink_change(0), vga::frame_start(8));
  EXPECT_EQ(vga::next_blink_change(vga::frame_start(8) - 1), vga::frame_start(8));
  EXPECT_EQ(vga::next_blink_change(vga::frame_start(8)), vga::frame_start(16));
  EXPECT_NEAR(pc::to_ms(vga::next_blink_change(pc::from_ms(120))), 228.29, 0.01);  // frame 16
  for (pc::VTime t = 0; t < pc::from_ms(2000); t = vga::next_blink_change(t)) {
    const pc::VTime next = vga::next_blink_change(t);
    EXPECT_EQ(vga::cursor_blink_shown(next - 1), vga::cursor_blink_shown(t)) << pc::to_ms(t);
    EXPECT_NE(vga::cursor_blink_shown(next), vga::cursor_blink_shown(t)) << pc::to_ms(t);
  }
}

}  // namespace
