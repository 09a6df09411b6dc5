// SPDX-License-Identifier: GPL-3.0-or-later
// libSDL2 loaded for the window and its video and event calls looked up.
#include "frontends/window/sdl_video_api.h"

#include "desktop/shared_library.h"
#include "frontends/window/display.h"

namespace window {

namespace {

constexpr const char* kLibrary = "libSDL2-2.0.so.0";

SdlVideoApi load() {
  const desktop::SharedLibrary library(kLibrary, "no display");
  SdlVideoApi api{};
  library.bind(api.get_error, "SDL_GetError");
  library.bind(api.set_hint, "SDL_SetHint");
  library.bind(api.init_sub_system, "SDL_InitSubSystem");
  library.bind(api.quit_sub_system, "SDL_QuitSubSystem");
  library.bind(api.get_current_video_driver, "SDL_GetCurrentVideoDriver");
  library.bind(api.get_display_usable_bounds, "SDL_GetDisplayUsableBounds");
  library.bind(api.get_display_bounds, "SDL_GetDisplayBounds");
  library.bind(api.get_window_display_index, "SDL_GetWindowDisplayIndex");
  library.bind(api.create_window, "SDL_CreateWindow");
  library.bind(api.destroy_window, "SDL_DestroyWindow");
  library.bind(api.get_window_surface, "SDL_GetWindowSurface");
  library.bind(api.get_window_flags, "SDL_GetWindowFlags");
  library.bind(api.get_window_wm_info, "SDL_GetWindowWMInfo");
  library.bind(api.get_window_position, "SDL_GetWindowPosition");
  library.bind(api.set_window_position, "SDL_SetWindowPosition");
  library.bind(api.get_window_size, "SDL_GetWindowSize");
  library.bind(api.set_window_size, "SDL_SetWindowSize");
  library.bind(api.show_window, "SDL_ShowWindow");
  library.bind(api.set_window_fullscreen, "SDL_SetWindowFullscreen");
  library.bind(api.set_window_minimum_size, "SDL_SetWindowMinimumSize");
  library.bind(api.start_text_input, "SDL_StartTextInput");
  library.bind(api.update_window_surface, "SDL_UpdateWindowSurface");
  library.bind(api.update_window_surface_rects, "SDL_UpdateWindowSurfaceRects");
  library.bind(api.fill_rect, "SDL_FillRect");
  library.bind(api.soft_stretch_linear, "SDL_SoftStretchLinear");
  library.bind(api.upper_blit_scaled, "SDL_UpperBlitScaled");
  library.bind(api.lock_surface, "SDL_LockSurface");
  library.bind(api.unlock_surface, "SDL_UnlockSurface");
  library.bind(api.create_rgb_surface_with_format, "SDL_CreateRGBSurfaceWithFormat");
  library.bind(api.free_surface, "SDL_FreeSurface");
  library.bind(api.convert_pixels, "SDL_ConvertPixels");
  library.bind(api.peep_events, "SDL_PeepEvents");
  library.bind(api.pump_events, "SDL_PumpEvents");
  library.bind(api.wait_event_timeout, "SDL_WaitEventTimeout");
  return api;  // the library stays loaded for the rest of the process
}

}  // namespace

const SdlVideoApi& sdl_video() {
  // A window's missing library is a missing display.
  static const SdlVideoApi api = [] {
    try {
      return load();
    } catch (const std::runtime_error& e) {
      throw NoDisplay(e.what());
    }
  }();
  return api;
}

}  // namespace window
