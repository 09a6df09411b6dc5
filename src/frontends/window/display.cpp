// SPDX-License-Identifier: GPL-3.0-or-later
// The window: opening it at a size that fits, drawing the frame, full screen.
#include "frontends/window/display.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>

#include "frontends/window/layout.h"
#include "frontends/window/no_display.h"
#include "frontends/window/sdl_video_api.h"
#include "frontends/window/window_manager.h"
#include "vga/scale.h"

namespace window {

namespace {

// Room a window manager's frame takes round the window: a title bar and borders.
constexpr int kFrameWidth = 16;
constexpr int kFrameHeight = 64;

// The window's first size: the steps asked for, or as many as fit, in the screen's usable
// area less the frame, if any.
Size opening_size(SDL_Window* window, int steps, bool aspect, bool managed) {
  SDL_Rect usable{};
  const int display = std::max(0, sdl_video().get_window_display_index(window));
  if (sdl_video().get_display_usable_bounds(display, &usable) != 0) return {kStepWidth, step_height(aspect)};
  const int frame_w = managed ? kFrameWidth : 0, frame_h = managed ? kFrameHeight : 0;
  return first_size(usable.w - frame_w, usable.h - frame_h, aspect, steps);
}

// Holds a surface's pixels for writing, where SDL wants that.
class Locked {
 public:
  explicit Locked(SDL_Surface* s) : s_(SDL_MUSTLOCK(s) && sdl_video().lock_surface(s) == 0 ? s : nullptr) {}
  ~Locked() {
    if (s_) sdl_video().unlock_surface(s_);
  }
  Locked(const Locked&) = delete;
  Locked& operator=(const Locked&) = delete;

 private:
  SDL_Surface* s_;
};

}  // namespace

Display::Display(const WindowOptions& options) : aspect_(options.aspect) {
  // The window's memory is drawn on directly, never through a GL driver, whose threads
  // would cost more than the picture: it changes a few times a second.
  sdl_video().set_hint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // Ctrl-C in the shell that started the window stops it as it stops the terminal demo,
  // through the program's own handlers, rather than as a close request.
  sdl_video().set_hint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  const std::string drivers = video_drivers();
  if (drivers.empty()) throw NoDisplay("no display: neither DISPLAY nor WAYLAND_DISPLAY is set");
  // A driver the user chose stands (the variable takes precedence over the hint).
  sdl_video().set_hint(SDL_HINT_VIDEODRIVER, drivers.c_str());
  if (open_video() != 0) throw NoDisplay("no display: " + why_no_display(drivers, sdl_video().get_error()));
  // Without a display SDL would draw into memory nobody sees (its offscreen driver).
  const std::string driver = sdl_video().get_current_video_driver();
  const char* chosen = std::getenv("SDL_VIDEODRIVER");
  if (!(chosen && *chosen) && (driver == "offscreen" || driver == "dummy")) {
    sdl_video().quit_sub_system(SDL_INIT_VIDEO);
    throw NoDisplay("no display: SDL found none to open a window on");
  }
  // Hidden until it has its size, which depends on whether a window manager frames it.
  window_ =
      sdl_video().create_window(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                kStepWidth, step_height(aspect_), SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN);
  if (window_) {
    managed_ = has_window_manager(window_);
    const Size size = opening_size(window_, options.scale, aspect_, managed_);
    sdl_video().set_window_size(window_, size.width, size.height);
    sdl_video().set_window_position(window_, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    sdl_video().show_window(window_);
  }
  SDL_Surface* surface = window_ ? sdl_video().get_window_surface(window_) : nullptr;
  if (!surface || SDL_BYTESPERPIXEL(surface->format->format) != 4) {
    const std::string reason = surface ? "the display has no 32-bit pixels" : sdl_video().get_error();
    if (window_) sdl_video().destroy_window(window_);
    sdl_video().quit_sub_system(SDL_INIT_VIDEO);
    throw NoDisplay("cannot open a window: " + reason);
  }
  sdl_video().set_window_minimum_size(window_, kStepWidth / 4, step_height(aspect_) / 4);
  sdl_video().start_text_input();
  sdl_video().fill_rect(surface, nullptr, 0);
  sdl_video().update_window_surface(window_);
}

Display::~Display() {
  if (step_) sdl_video().free_surface(step_);
  sdl_video().destroy_window(window_);
  sdl_video().quit_sub_system(SDL_INIT_VIDEO);
}

void Display::toggle_fullscreen() {
  whole_ = true;
  if (managed_) {
    const bool full = (sdl_video().get_window_flags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    sdl_video().set_window_fullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    return;
  }
  // Without a window manager nobody makes the window the size of SDL's full screen, and SDL
  // would draw it for a size it does not have: it is moved over the display here instead.
  if (full_) {
    sdl_video().set_window_size(window_, windowed_.width, windowed_.height);
    sdl_video().set_window_position(window_, windowed_.x, windowed_.y);
  } else {
    SDL_Rect screen{};
    const int index = std::max(0, sdl_video().get_window_display_index(window_));
    if (sdl_video().get_display_bounds(index, &screen) != 0) return;
    sdl_video().get_window_position(window_, &windowed_.x, &windowed_.y);
    sdl_video().get_window_size(window_, &windowed_.width, &windowed_.height);
    sdl_video().set_window_position(window_, screen.x, screen.y);
    sdl_video().set_window_size(window_, screen.w, screen.h);
  }
  full_ = !full_;
}

void Display::copy(const vga::Box& box, SDL_Surface* to, int x, int y) {
  const Locked locked(to);
  const std::size_t from = (static_cast<std::size_t>(box.y0) * static_cast<std::size_t>(scaled_.width) +
                            static_cast<std::size_t>(box.x0)) *
                           3;
  const std::ptrdiff_t at = static_cast<std::ptrdiff_t>(y + box.y0) * to->pitch + (x + box.x0) * 4;
  sdl_video().convert_pixels(box.x1 - box.x0, box.y1 - box.y0, SDL_PIXELFORMAT_RGB24,
                             scaled_.rgb.data() + from, scaled_.width * 3, to->format->format,
                             static_cast<std::uint8_t*>(to->pixels) + at, to->pitch);
}

SDL_Surface* Display::step_picture(const SDL_Surface* window) {
  if (step_ && (step_->w != scaled_.width || step_->h != scaled_.height ||
                step_->format->format != window->format->format)) {
    sdl_video().free_surface(step_);
    step_ = nullptr;
  }
  if (!step_)
    step_ = sdl_video().create_rgb_surface_with_format(0, scaled_.width, scaled_.height, 32,
                                                       window->format->format);
  return step_;
}

void Display::show(const vga::Frame& frame) {
  SDL_Surface* surface = sdl_video().get_window_surface(window_);
  if (!surface) return;
  const Layout l = fit(surface->w, surface->h, aspect_);
  vga::scale(frame, std::max(l.steps, 1), aspect_, scaled_);
  shown_width_ = surface->w;
  shown_height_ = surface->h;
  whole_ = false;
  sdl_video().fill_rect(surface, nullptr, 0);
  const vga::Box all{0, 0, scaled_.width, scaled_.height};
  if (l.steps > 0) {
    copy(all, surface, l.x, l.y);
  } else if (SDL_Surface* step = step_picture(surface)) {
    // Smaller than a step: the picture smoothed down to fit.
    copy(all, step, 0, 0);
    SDL_Rect to{l.x, l.y, l.width, l.height};
    if (sdl_video().soft_stretch_linear(step, nullptr, surface, &to) != 0)
      sdl_video().upper_blit_scaled(step, nullptr, surface, &to);
  }
  sdl_video().update_window_surface(window_);
}

void Display::show_changes(const vga::Frame& frame, std::span<const vga::Box> changed) {
  SDL_Surface* surface = sdl_video().get_window_surface(window_);
  if (!surface) return;
  if (whole_ || surface->w != shown_width_ || surface->h != shown_height_) return show(frame);
  const Layout l = fit(surface->w, surface->h, aspect_);
  if (l.steps == 0) {
    SDL_Surface* step = step_picture(surface);
    if (!step) return;
    for (const vga::Box& box : changed) copy(vga::rescale(frame, 1, aspect_, box, scaled_), step, 0, 0);
    SDL_Rect to{l.x, l.y, l.width, l.height};
    if (sdl_video().soft_stretch_linear(step, nullptr, surface, &to) != 0)
      sdl_video().upper_blit_scaled(step, nullptr, surface, &to);
    sdl_video().update_window_surface_rects(window_, &to, 1);
    return;
  }
  std::vector<SDL_Rect> rects;
  for (const vga::Box& box : changed) {
    const vga::Box out = vga::rescale(frame, l.steps, aspect_, box, scaled_);
    if (out.empty()) continue;
    copy(out, surface, l.x, l.y);
    rects.push_back({l.x + out.x0, l.y + out.y0, out.x1 - out.x0, out.y1 - out.y0});
  }
  if (!rects.empty())
    sdl_video().update_window_surface_rects(window_, rects.data(), static_cast<int>(rects.size()));
}

}  // namespace window
