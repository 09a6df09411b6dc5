// SPDX-License-Identifier: GPL-3.0-or-later
// The display the environment names for the window, and why there is none.
#pragma once
#include <string>

namespace window {

// The SDL video drivers to try, as SDL_VIDEODRIVER lists them: the variable itself when set,
// else x11 for DISPLAY and wayland for WAYLAND_DISPLAY; empty when the environment names no
// display.
std::string video_drivers();

// Why `drivers` opened no display, with the display named as the environment gave it
// ("cannot open DISPLAY=:7", "DISPLAY is not set"); SDL's own words for other drivers.
std::string why_no_display(const std::string& drivers, const std::string& sdl_error);

// Starts SDL's video with its libraries' own messages kept off stderr (the program says why
// in one line of its own); 0 when it started.
int open_video();

}  // namespace window
