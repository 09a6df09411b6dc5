// SPDX-License-Identifier: GPL-3.0-or-later
#include "frontends/window/sdl_video_api.h"

#include <dlfcn.h>

#include <string>

#include "frontends/window/display.h"

namespace window {

namespace {

constexpr const char* kLibrary = "libSDL2-2.0.so.0";

template <typename F>
void bind(void* library, F& function, const char* name) {
  function = reinterpret_cast<F>(dlsym(library, name));
  if (!function) throw NoDisplay(std::string("no display: ") + kLibrary + " lacks " + name);
}

SdlVideoApi load() {
  void* library = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
  if (!library) throw NoDisplay(std::string("no display: ") + dlerror());
  SdlVideoApi api{};
  bind(library, api.get_error, "SDL_GetError");
  bind(library, api.set_hint, "SDL_SetHint");
  bind(library, api.init_sub_system, "SDL_InitSubSystem");
  bind(library, api.quit_sub_system, "SDL_QuitSubSystem");
  bind(library, api.get_current_video_driver, "SDL_GetCurrentVideoDriver");
  bind(library, api.get_display_usable_bounds, "SDL_GetDisplayUsableBounds");
  bind(library, api.create_window, "SDL_CreateWindow");
  bind(library, api.destroy_window, "SDL_DestroyWindow");
  bind(library, api.get_window_surface, "SDL_GetWindowSurface");
  bind(library, api.get_window_flags, "SDL_GetWindowFlags");
  bind(library, api.set_window_fullscreen, "SDL_SetWindowFullscreen");
  bind(library, api.set_window_minimum_size, "SDL_SetWindowMinimumSize");
  bind(library, api.start_text_input, "SDL_StartTextInput");
  bind(library, api.update_window_surface, "SDL_UpdateWindowSurface");
  bind(library, api.update_window_surface_rects, "SDL_UpdateWindowSurfaceRects");
  bind(library, api.fill_rect, "SDL_FillRect");
  bind(library, api.soft_stretch_linear, "SDL_SoftStretchLinear");
  bind(library, api.upper_blit_scaled, "SDL_UpperBlitScaled");
  bind(library, api.upper_blit, "SDL_UpperBlit");
  bind(library, api.create_rgb_surface_with_format, "SDL_CreateRGBSurfaceWithFormat");
  bind(library, api.free_surface, "SDL_FreeSurface");
  bind(library, api.convert_pixels, "SDL_ConvertPixels");
  bind(library, api.peep_events, "SDL_PeepEvents");
  bind(library, api.pump_events, "SDL_PumpEvents");
  bind(library, api.wait_event_timeout, "SDL_WaitEventTimeout");
  return api;  // the library stays loaded for the rest of the process
}

}  // namespace

const SdlVideoApi& sdl_video() {
  static const SdlVideoApi api = load();
  return api;
}

}  // namespace window
