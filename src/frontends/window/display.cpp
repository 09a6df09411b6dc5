#include "frontends/window/display.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>

#include "frontends/window/layout.h"
#include "vga/rasterizer.h"
#include "vga/scale.h"

namespace window {

namespace {

// The steps that fit the screen's usable area, leaving room for the window's frame.
int steps_for_screen(bool aspect) {
  SDL_Rect usable{};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) return 1;
  const int room_h = usable.h - usable.h / 10;
  return std::max(1, std::min(usable.w / kStepWidth, room_h / step_height(aspect)));
}

}  // namespace

Display::Display(const WindowOptions& options) : aspect_(options.aspect) {
  // SDL's own drawing on the window's memory: the pixels shown are exactly those of the
  // frame (the window test compares them with headless --png), and no GL driver's threads
  // run for a picture that changes a few times a second. SDL_RENDER_DRIVER still chooses.
  SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // Ctrl-C in the shell that started the window stops it as it stops the terminal demo,
  // through the program's own handlers, rather than as a close request.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // Without a display SDL would draw into memory nobody sees (its offscreen driver), after
  // its Wayland support has said so on stderr in words of its own.
  const bool chosen = std::getenv("SDL_VIDEODRIVER") != nullptr;
  const bool x11 = std::getenv("DISPLAY") != nullptr, wayland = std::getenv("WAYLAND_DISPLAY") != nullptr;
  if (!chosen && !x11 && !wayland) throw NoDisplay("no display: neither DISPLAY nor WAYLAND_DISPLAY is set");
  if (!chosen) SDL_SetHint(SDL_HINT_VIDEODRIVER, x11 && wayland ? "x11,wayland" : x11 ? "x11" : "wayland");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) throw NoDisplay(std::string("no display: ") + SDL_GetError());
  const std::string driver = SDL_GetCurrentVideoDriver();
  if (!chosen && (driver == "offscreen" || driver == "dummy")) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    throw NoDisplay("no display: SDL found none to open a window on");
  }
  const int steps = options.scale > 0 ? options.scale : steps_for_screen(aspect_);
  window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             kStepWidth * steps, step_height(aspect_) * steps, SDL_WINDOW_RESIZABLE);
  if (window_) renderer_ = SDL_CreateRenderer(window_, -1, 0);
  if (!renderer_) {
    const std::string reason = SDL_GetError();
    if (window_) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    throw NoDisplay("cannot open a window: " + reason);
  }
  SDL_SetWindowMinimumSize(window_, kStepWidth / 4, step_height(aspect_) / 4);
  SDL_StartTextInput();
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  SDL_RenderPresent(renderer_);
}

Display::~Display() {
  forget(true, 0);
  SDL_DestroyRenderer(renderer_);
  SDL_DestroyWindow(window_);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

std::uint32_t Display::window_id() const { return SDL_GetWindowID(window_); }

void Display::toggle_fullscreen() {
  const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

void Display::forget(bool all, std::uint64_t screen) {
  std::erase_if(kept_, [&](const Kept& k) {
    if (!all && k.key >> kPhaseBits == screen) return false;
    SDL_DestroyTexture(k.texture);
    return true;
  });
}

void Display::present(SDL_Texture* texture) {
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(renderer_, &w, &h);
  const Layout l = fit(w, h, aspect_);
  SDL_RenderClear(renderer_);
  const SDL_Rect to{l.x, l.y, l.width, l.height};
  if (texture) SDL_RenderCopy(renderer_, texture, nullptr, &to);
  SDL_RenderPresent(renderer_);
}

bool Display::show_kept(std::uint64_t key) {
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(renderer_, &w, &h);
  if (w != kept_width_ || h != kept_height_) return false;
  for (const Kept& k : kept_)
    if (k.key == key) {
      present(k.texture);
      return true;
    }
  return false;
}

void Display::show(const vga::Frame& frame, std::uint64_t key) {
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(renderer_, &w, &h);
  const bool resized = w != kept_width_ || h != kept_height_;
  forget(resized, key >> kPhaseBits);
  kept_width_ = w;
  kept_height_ = h;
  const Layout l = fit(w, h, aspect_);
  // The 4:3 picture is resampled here, to the very pixels headless --png --aspect writes;
  // square pixels are whole blocks, which the renderer draws exactly.
  const vga::Frame* picture = &frame;
  if (aspect_) {
    vga::scale(frame, std::max(l.steps, 1), true, scaled_);
    picture = &scaled_;
  }
  if (kept_.size() == kMaxKept) {
    SDL_DestroyTexture(kept_.front().texture);
    kept_.erase(kept_.begin());
  }
  SDL_Texture* texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB24, SDL_TEXTUREACCESS_STATIC,
                                           picture->width, picture->height);
  if (texture) {
    SDL_SetTextureScaleMode(texture, l.steps > 0 ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
    SDL_UpdateTexture(texture, nullptr, picture->rgb.data(), picture->width * 3);
  }
  present(texture);
  if (!texture) return;
  if (picture->width * picture->height <= kMaxKeptPixels)
    kept_.push_back({key, texture});
  else
    SDL_DestroyTexture(texture);
}

}  // namespace window
