// SPDX-License-Identifier: GPL-3.0-or-later
// The SDL2 audio calls, from libSDL2 loaded when a sound card first opens.
#pragma once
#include <SDL.h>

namespace desktop {

// The few SDL2 audio calls the sound card needs, from libSDL2 loaded when a sound card is
// first opened: linking it would load SDL2 and its forty-odd libraries (X11, Wayland, D-Bus,
// PulseAudio...) at the start of every command, 2.5-4 ms, rendering included.
struct SdlAudioApi {
  decltype(&SDL_GetError) get_error;
  decltype(&SDL_SetHint) set_hint;
  decltype(&SDL_InitSubSystem) init_subsystem;
  decltype(&SDL_QuitSubSystem) quit_subsystem;
  decltype(&SDL_OpenAudioDevice) open_audio_device;
  decltype(&SDL_PauseAudioDevice) pause_audio_device;
  decltype(&SDL_GetAudioDeviceStatus) get_audio_device_status;
  decltype(&SDL_CloseAudioDevice) close_audio_device;
  decltype(&SDL_CreateSemaphore) create_semaphore;
  decltype(&SDL_DestroySemaphore) destroy_semaphore;
  decltype(&SDL_SemValue) sem_value;
  decltype(&SDL_SemPost) sem_post;
  decltype(&SDL_SemWaitTimeout) sem_wait_timeout;
};

// Loads the library on the first call; throws std::runtime_error with one line ("no sound
// card: ...") when it cannot.
const SdlAudioApi& sdl_audio();

}  // namespace desktop
