// SPDX-License-Identifier: GPL-3.0-or-later
// Tests of the window's layout and first size.
#include "frontends/window/layout.h"

#include <gtest/gtest.h>

namespace {

struct Case {
  int window_w, window_h;
  bool aspect;
  window::Layout want;
};

const Case kCases[] = {
    {720, 540, true, {1, 0, 0, 720, 540}},
    {720, 400, false, {1, 0, 0, 720, 400}},
    {1440, 1080, true, {2, 0, 0, 1440, 1080}},
    // Full HD: two steps either way, bars round them; a line less, one step of 4:3.
    {1920, 1080, true, {2, 240, 0, 1440, 1080}},
    {1920, 1080, false, {2, 240, 140, 1440, 800}},
    {1920, 1079, true, {1, 600, 269, 720, 540}},
    {1439, 1079, true, {1, 359, 269, 720, 540}},
    // Smaller than a step: fitted, the picture's shape kept.
    {360, 540, true, {0, 0, 135, 360, 270}},
    {720, 270, true, {0, 180, 0, 360, 270}},
    {719, 400, false, {0, 0, 0, 719, 399}},
    {0, 0, true, {0, 0, 0, 1, 1}},
};

TEST(Layout, WholeStepsWhenTheyFitCentredElseFitted) {
  for (const Case& c : kCases) {
    const window::Layout l = window::fit(c.window_w, c.window_h, c.aspect);
    SCOPED_TRACE(testing::Message() << c.window_w << " x " << c.window_h << " aspect " << c.aspect);
    EXPECT_EQ(l.steps, c.want.steps);
    EXPECT_EQ(l.x, c.want.x);
    EXPECT_EQ(l.y, c.want.y);
    EXPECT_EQ(l.width, c.want.width);
    EXPECT_EQ(l.height, c.want.height);
  }
}

// The first size never exceeds the room the screen leaves, whatever steps were asked for.
TEST(Layout, TheFirstSizeFitsTheScreen) {
  const struct {
    int room_w, room_h;
    bool aspect;
    int steps;
    window::Size want;
  } cases[] = {
      {1920, 1080, true, 0, {1440, 1080}},  // Full HD with no frame: two steps
      {1920, 1080, false, 0, {1440, 800}}, {1920, 1016, true, 0, {720, 540}},  // the same less a frame
      {1920, 1080, true, 8, {1440, 1080}}, {1920, 1080, true, 1, {720, 540}},
      {3840, 2160, true, 3, {2160, 1620}}, {640, 480, true, 0, {640, 480}},  // smaller than a step: fitted
      {640, 480, false, 0, {640, 355}},    {640, 416, true, 2, {554, 416}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.room_w << " x " << c.room_h << " aspect " << c.aspect << " steps "
                                    << c.steps);
    EXPECT_EQ(window::first_size(c.room_w, c.room_h, c.aspect, c.steps), c.want);
  }
}

}  // namespace
