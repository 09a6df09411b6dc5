// SPDX-License-Identifier: GPL-3.0-or-later
// The window on the display: opening it, drawing the frame, full screen.
#pragma once
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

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
// --png --aspect writes), black bars round it. It draws on the window's own memory, without
// a renderer: the pixels shown are exactly the frame's, and only the rows that changed since
// the last picture go to the display.
class Display {
 public:
  explicit Display(const WindowOptions& options);
  ~Display();
  Display(const Display&) = delete;
  Display& operator=(const Display&) = delete;

  // Shows a 720 x 400 frame at the window's present size and keeps its picture as `key`;
  // keys of the same screen differ only in their low `kPhaseBits` (the blink phase), and a
  // key with other high bits lets the pictures of an older screen go.
  void show(const vga::Frame& frame, std::uint64_t key);
  // Shows the picture kept as `key` again; false when there is none at the present size.
  // Only the frame's lines [first_line, end_line) may differ from the picture shown now
  // (a blink turn of the same screen); the rest is not looked at.
  bool show_kept(std::uint64_t key, int first_line = 0, int end_line = kFrameLines);
  // The window was uncovered or resized: the next picture is drawn whole.
  void damage() { whole_ = true; }
  void toggle_fullscreen();

  static constexpr int kPhaseBits = 2;
  static constexpr int kFrameLines = 400;

 private:
  // A picture ready to draw: the cursor and blinking text turn about nine times a second,
  // and showing one of the (at most four) pictures of a screen again costs no rasterizing
  // and no resampling.
  struct Kept {
    std::uint64_t key;
    SDL_Surface* picture;
  };
  static constexpr std::size_t kMaxKept = 4;
  // Of pictures larger than this only the one shown is kept.
  static constexpr int kMaxKeptPixels = 1440 * 1080;

  SDL_Surface* window_surface();
  void put(SDL_Surface* picture, int first_line = 0, int end_line = kFrameLines);
  void forget_other_screens(std::uint64_t screen);

  bool aspect_;
  SDL_Window* window_ = nullptr;
  std::vector<Kept> kept_;
  int kept_width_ = 0;  // the window size the kept pictures were made for
  int kept_height_ = 0;
  SDL_Surface* shown_ = nullptr;  // the kept picture on the window now
  bool whole_ = true;
  vga::Frame scaled_;
};

}  // namespace window
