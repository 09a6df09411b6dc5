// SPDX-License-Identifier: GPL-3.0-or-later
// The SDL2 video and event calls, from libSDL2 loaded when a window first opens.
#pragma once
#include <SDL.h>

// From SDL_syswm.h, which brings in Xlib's names.
struct SDL_SysWMinfo;

namespace window {

// The SDL2 video and event calls the window needs, from libSDL2 loaded when a window is
// first opened: linking it would load SDL2 and its forty-odd libraries at the start of every
// command, rendering included (desktop/sdl_audio_api.h does the same for the sound card).
struct SdlVideoApi {
  decltype(&SDL_GetError) get_error;
  decltype(&SDL_SetHint) set_hint;
  decltype(&SDL_InitSubSystem) init_sub_system;
  decltype(&SDL_QuitSubSystem) quit_sub_system;
  decltype(&SDL_GetCurrentVideoDriver) get_current_video_driver;
  decltype(&SDL_GetDisplayUsableBounds) get_display_usable_bounds;
  decltype(&SDL_GetDisplayBounds) get_display_bounds;
  decltype(&SDL_GetWindowDisplayIndex) get_window_display_index;
  decltype(&SDL_CreateWindow) create_window;
  decltype(&SDL_DestroyWindow) destroy_window;
  decltype(&SDL_GetWindowSurface) get_window_surface;
  decltype(&SDL_GetWindowFlags) get_window_flags;
  SDL_bool(SDLCALL* get_window_wm_info)(SDL_Window*, SDL_SysWMinfo*);
  decltype(&SDL_GetWindowPosition) get_window_position;
  decltype(&SDL_SetWindowPosition) set_window_position;
  decltype(&SDL_GetWindowSize) get_window_size;
  decltype(&SDL_SetWindowSize) set_window_size;
  decltype(&SDL_ShowWindow) show_window;
  decltype(&SDL_SetWindowFullscreen) set_window_fullscreen;
  decltype(&SDL_SetWindowMinimumSize) set_window_minimum_size;
  decltype(&SDL_StartTextInput) start_text_input;
  decltype(&SDL_UpdateWindowSurface) update_window_surface;
  decltype(&SDL_UpdateWindowSurfaceRects) update_window_surface_rects;
  decltype(&SDL_FillRect) fill_rect;
  decltype(&SDL_SoftStretchLinear) soft_stretch_linear;
  decltype(&SDL_UpperBlitScaled) upper_blit_scaled;
  decltype(&SDL_LockSurface) lock_surface;
  decltype(&SDL_UnlockSurface) unlock_surface;
  decltype(&SDL_CreateRGBSurfaceWithFormat) create_rgb_surface_with_format;
  decltype(&SDL_FreeSurface) free_surface;
  decltype(&SDL_ConvertPixels) convert_pixels;
  decltype(&SDL_PeepEvents) peep_events;
  decltype(&SDL_PumpEvents) pump_events;
  decltype(&SDL_WaitEventTimeout) wait_event_timeout;
};

// Loads the library on the first call; throws NoDisplay with one line ("no display: ...")
// when it cannot.
const SdlVideoApi& sdl_video();

}  // namespace window
