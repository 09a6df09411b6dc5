// SPDX-License-Identifier: GPL-3.0-or-later
// Whether a window manager looks after the window.
#pragma once

struct SDL_Window;

namespace window {

// Whether a window manager looks after `window`: frames it, places it, makes it full screen.
// Without one (an X server alone, as under Xvfb) the window is only what the program makes of
// it. A Wayland compositor always is one.
bool has_window_manager(SDL_Window* window);

}  // namespace window
