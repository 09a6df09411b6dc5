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

struct Size {
  int width = 0;
  int height = 0;
  friend bool operator==(const Size&, const Size&) = default;
};

// The window's first size in a room of `room_width` x `room_height` (the screen's usable
// area, less the window manager's frame): `steps` whole steps (0: as many as fit), never more
// than fit; where not even one does, the picture's shape as large as fits.
Size first_size(int room_width, int room_height, bool aspect, int steps);

}  // namespace window
