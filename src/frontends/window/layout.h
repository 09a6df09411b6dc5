// SPDX-License-Identifier: GPL-3.0-or-later
// Where the frame goes in a window of any size.
#pragma once

namespace window {

// The VGA's 720 x 400 frame in a window: at an integer number of steps (720 x 540 a step
// shown as a 4:3 monitor would, 720 x 400 with square pixels) when the window holds one,
// centred with black bars round it; smaller windows get the picture fitted to them.
struct Layout {
  int steps = 0;  // whole steps of the picture; 0 when even one does not fit
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

inline constexpr int kStepWidth = 720;
inline constexpr int step_height(bool aspect) { return aspect ? 540 : 400; }

Layout fit(int window_width, int window_height, bool aspect);

}  // namespace window
