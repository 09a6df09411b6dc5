// SPDX-License-Identifier: GPL-3.0-or-later
#include "frontends/window/display.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "frontends/window/layout.h"
#include "frontends/window/sdl_video_api.h"
#include "vga/rasterizer.h"
#include "vga/scale.h"

namespace window {

namespace {

// The steps that fit the screen's usable area, leaving room for the window's frame.
int steps_for_screen(bool aspect) {
  SDL_Rect usable{};
  if (sdl_video().get_display_usable_bounds(0, &usable) != 0) return 1;
  const int room_h = usable.h - usable.h / 10;
  return std::max(1, std::min(usable.w / kStepWidth, room_h / step_height(aspect)));
}

}  // namespace

Display::Display(const WindowOptions& options) : aspect_(options.aspect) {
  // The window's memory is drawn on directly, never through a GL driver, whose threads
  // would cost more than the picture: it changes a few times a second.
  sdl_video().set_hint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // Ctrl-C in the shell that started the window stops it as it stops the terminal demo,
  // through the program's own handlers, rather than as a close request.
  sdl_video().set_hint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // Without a display SDL would draw into memory nobody sees (its offscreen driver), after
  // its Wayland support has said so on stderr in words of its own.
  const bool chosen = std::getenv("SDL_VIDEODRIVER") != nullptr;
  const bool x11 = std::getenv("DISPLAY") != nullptr, wayland = std::getenv("WAYLAND_DISPLAY") != nullptr;
  if (!chosen && !x11 && !wayland) throw NoDisplay("no display: neither DISPLAY nor WAYLAND_DISPLAY is set");
  if (!chosen)
    sdl_video().set_hint(SDL_HINT_VIDEODRIVER, x11 && wayland ? "x11,wayland" : x11 ? "x11" : "wayland");
  if (sdl_video().init_sub_system(SDL_INIT_VIDEO) != 0)
    throw NoDisplay(std::string("no display: ") + sdl_video().get_error());
  const std::string driver = sdl_video().get_current_video_driver();
  if (!chosen && (driver == "offscreen" || driver == "dummy")) {
    sdl_video().quit_sub_system(SDL_INIT_VIDEO);
    throw NoDisplay("no display: SDL found none to open a window on");
  }
  const int steps = options.scale > 0 ? options.scale : steps_for_screen(aspect_);
  window_ = sdl_video().create_window(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                      kStepWidth * steps, step_height(aspect_) * steps, SDL_WINDOW_RESIZABLE);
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
  forget_other_screens(~std::uint64_t{0});
  sdl_video().destroy_window(window_);
  sdl_video().quit_sub_system(SDL_INIT_VIDEO);
}

void Display::toggle_fullscreen() {
  const bool full = (sdl_video().get_window_flags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  sdl_video().set_window_fullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  whole_ = true;
}

SDL_Surface* Display::window_surface() {
  SDL_Surface* surface = sdl_video().get_window_surface(window_);
  if (surface && (surface->w != kept_width_ || surface->h != kept_height_)) {
    forget_other_screens(~std::uint64_t{0});
    kept_width_ = surface->w;
    kept_height_ = surface->h;
  }
  return surface;
}

void Display::forget_other_screens(std::uint64_t screen) {
  std::erase_if(kept_, [&](const Kept& k) {
    if (k.key >> kPhaseBits == screen) return false;
    if (k.picture == shown_) shown_ = nullptr;
    sdl_video().free_surface(k.picture);
    return true;
  });
}

void Display::put(SDL_Surface* picture, int first_line, int end_line) {
  SDL_Surface* surface = window_surface();
  if (!surface) return;
  const Layout l = fit(surface->w, surface->h, aspect_);
  SDL_Rect to{l.x, l.y, l.width, l.height};
  if (l.steps == 0) {
    // Smaller than a step: the picture smoothed down to fit.
    sdl_video().fill_rect(surface, nullptr, 0);
    if (sdl_video().soft_stretch_linear(picture, nullptr, surface, &to) != 0)
      sdl_video().upper_blit_scaled(picture, nullptr, surface, &to);
    sdl_video().update_window_surface(window_);
    whole_ = true;
    shown_ = picture;
    return;
  }
  if (whole_ || !shown_ || shown_->w != picture->w || shown_->h != picture->h) {
    sdl_video().fill_rect(surface, nullptr, 0);
    sdl_video().upper_blit(picture, nullptr, surface, &to);
    sdl_video().update_window_surface(window_);
    whole_ = false;
    shown_ = picture;
    return;
  }
  // Only the rows that differ from the picture shown: a blink turn is a few rows. The
  // frame's lines map to the picture's rows with a row to spare for the 4:3 resampling.
  const auto row = [](SDL_Surface* s, int y) {
    return static_cast<const std::uint8_t*>(s->pixels) + y * s->pitch;
  };
  const auto bytes = static_cast<std::size_t>(picture->w) * 4;
  int first = std::max(0, first_line * picture->h / kFrameLines - 1);
  int end = std::min(picture->h, (end_line * picture->h + kFrameLines - 1) / kFrameLines + 1);
  while (first < end && std::memcmp(row(picture, first), row(shown_, first), bytes) == 0) ++first;
  while (end > first && std::memcmp(row(picture, end - 1), row(shown_, end - 1), bytes) == 0) --end;
  shown_ = picture;
  if (first == end) return;
  SDL_Rect from{0, first, picture->w, end - first};
  SDL_Rect band{l.x, l.y + first, picture->w, end - first};
  sdl_video().upper_blit(picture, &from, surface, &band);
  band = {l.x, l.y + first, picture->w, end - first};  // the blit clipped it in place
  sdl_video().update_window_surface_rects(window_, &band, 1);
}

bool Display::show_kept(std::uint64_t key, int first_line, int end_line) {
  if (!window_surface()) return false;
  for (const Kept& k : kept_)
    if (k.key == key) {
      put(k.picture, first_line, end_line);
      return true;
    }
  return false;
}

void Display::show(const vga::Frame& frame, std::uint64_t key) {
  SDL_Surface* surface = window_surface();
  if (!surface) return;
  forget_other_screens(key >> kPhaseBits);
  const Layout l = fit(surface->w, surface->h, aspect_);
  // The 4:3 picture is resampled here, to the very pixels headless --png --aspect writes;
  // square pixels are whole blocks.
  const vga::Frame* rgb = &frame;
  if (aspect_ || l.steps > 1) {
    vga::scale(frame, std::max(l.steps, 1), aspect_, scaled_);
    rgb = &scaled_;
  }
  // Kept in the window's own pixel format, so that showing it again is a plain copy.
  SDL_Surface* picture =
      sdl_video().create_rgb_surface_with_format(0, rgb->width, rgb->height, 32, surface->format->format);
  if (!picture) return;
  sdl_video().convert_pixels(rgb->width, rgb->height, SDL_PIXELFORMAT_RGB24, rgb->rgb.data(), rgb->width * 3,
                             surface->format->format, picture->pixels, picture->pitch);
  put(picture);
  kept_.push_back({key, picture});
  const std::size_t most = rgb->width * rgb->height <= kMaxKeptPixels ? kMaxKept : 1;
  while (kept_.size() > most) {
    sdl_video().free_surface(kept_.front().picture);
    kept_.erase(kept_.begin());
  }
}

}  // namespace window
