// SPDX-License-Identifier: GPL-3.0-or-later
// libSDL2 loaded for the sound card and its audio calls looked up.
#include "desktop/sdl_audio_api.h"

#include "desktop/shared_library.h"

namespace desktop {

namespace {

constexpr const char* kLibrary = "libSDL2-2.0.so.0";

SdlAudioApi load() {
  const SharedLibrary library(kLibrary, "no sound card");
  SdlAudioApi api{};
  library.bind(api.get_error, "SDL_GetError");
  library.bind(api.set_hint, "SDL_SetHint");
  library.bind(api.init_subsystem, "SDL_InitSubSystem");
  library.bind(api.quit_subsystem, "SDL_QuitSubSystem");
  library.bind(api.open_audio_device, "SDL_OpenAudioDevice");
  library.bind(api.pause_audio_device, "SDL_PauseAudioDevice");
  library.bind(api.get_audio_device_status, "SDL_GetAudioDeviceStatus");
  library.bind(api.close_audio_device, "SDL_CloseAudioDevice");
  library.bind(api.create_semaphore, "SDL_CreateSemaphore");
  library.bind(api.destroy_semaphore, "SDL_DestroySemaphore");
  library.bind(api.sem_value, "SDL_SemValue");
  library.bind(api.sem_post, "SDL_SemPost");
  library.bind(api.sem_wait_timeout, "SDL_SemWaitTimeout");
  return api;  // the library stays loaded for the rest of the process
}

}  // namespace

const SdlAudioApi& sdl_audio() {
  static const SdlAudioApi api = load();
  return api;
}

}  // namespace desktop
