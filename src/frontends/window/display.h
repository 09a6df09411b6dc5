// SPDX-License-Identifier: GPL-3.0-or-later
// The SDL window the VGA's frames are shown in.
#pragma once
#include <span>
#include <stdexcept>
#include <string>

#include "vga/frame.h"

struct SDL_Window;
struct SDL_Surface;

namespace window {

struct WindowOptions {
  std::string title;
  // The first size of the window in steps of the picture; 0: the most that fit the screen.
  int scale = 0;
  // A 4:3 picture (720 x 540 a step), as the VGA's 400 lines filled a monitor; else square
  // pixels (720 x 400 a step).
  bool aspect = true;
};

// There is no display to open a window on, or SDL cannot draw on it.
struct NoDisplay : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The SDL window the VGA's frames are shown in: resizable, the picture at the largest whole
// number of steps the window holds (scaled here, so a 4:3 picture is the same as headless
// --png --aspect writes), black bars round it; smaller than a step, the picture smoothed to
// fit. It opens at the steps asked for, or as many as fit, and never larger than the screen.
// It draws on the window's own memory, without a renderer: the pixels shown are exactly the
// frame's, and only what changed is scaled and goes to the display.
class Display {
 public:
  explicit Display(const WindowOptions& options);
  ~Display();
  Display(const Display&) = delete;
  Display& operator=(const Display&) = delete;

  // Shows a 720 x 400 frame whole at the window's present size.
  void show(const vga::Frame& frame);
  // Shows `frame`, which differs from the frame shown last only within `changed`: only what
  // those rectangles of its pixels reach is scaled and drawn (all of it when the window was
  // resized or uncovered meanwhile).
  void show_changes(const vga::Frame& frame, std::span<const vga::Box> changed);
  // The window was uncovered or resized: the next picture is drawn whole.
  void damage() { whole_ = true; }
  void toggle_fullscreen();

 private:
  // Copies the rectangle `box` of the scaled picture to `to` at (x, y) plus the box's corner.
  void copy(const vga::Box& box, SDL_Surface* to, int x, int y);
  // The picture of one step in the window's format, for a window smaller than a step.
  SDL_Surface* step_picture(const SDL_Surface* window);

  bool aspect_;
  SDL_Window* window_ = nullptr;
  bool managed_ = true;  // by a window manager, which makes it full screen
  bool full_ = false;    // made to cover the display without one
  struct {
    int x = 0, y = 0, width = 0, height = 0;
  } windowed_;           // where it was before
  vga::Frame scaled_;    // the picture shown, at the steps of the window's size
  int shown_width_ = 0;  // the window size it was made for
  int shown_height_ = 0;
  SDL_Surface* step_ = nullptr;
  bool whole_ = true;
};

}  // namespace window
