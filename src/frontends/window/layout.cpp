// SPDX-License-Identifier: GPL-3.0-or-later
// The frame's place and steps in a window of any size, and the window's first size.
#include "frontends/window/layout.h"

#include <algorithm>

namespace window {

Layout fit(int window_width, int window_height, bool aspect) {
  const int step_h = step_height(aspect);
  Layout l;
  l.steps = std::max(0, std::min(window_width / kStepWidth, window_height / step_h));
  if (l.steps > 0) {
    l.width = kStepWidth * l.steps;
    l.height = step_h * l.steps;
  } else if (window_width * step_h <= window_height * kStepWidth) {
    l.width = std::max(window_width, 1);
    l.height = std::max(window_width * step_h / kStepWidth, 1);
  } else {
    l.height = std::max(window_height, 1);
    l.width = std::max(window_height * kStepWidth / step_h, 1);
  }
  l.x = (window_width - l.width) / 2;
  l.y = (window_height - l.height) / 2;
  return l;
}

Size first_size(int room_width, int room_height, bool aspect, int steps) {
  const Layout l = fit(room_width, room_height, aspect);
  if (l.steps == 0) return {l.width, l.height};
  const int n = steps > 0 ? std::min(steps, l.steps) : l.steps;
  return {kStepWidth * n, step_height(aspect) * n};
}

}  // namespace window
