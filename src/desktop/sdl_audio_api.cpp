// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop/sdl_audio_api.h"

#include <dlfcn.h>

#include <stdexcept>
#include <string>

namespace desktop {

namespace {

constexpr const char* kLibrary = "libSDL2-2.0.so.0";

template <typename F>
void bind(void* library, F& function, const char* name) {
  function = reinterpret_cast<F>(dlsym(library, name));
  if (!function) throw std::runtime_error(std::string("no sound card: ") + kLibrary + " lacks " + name);
}

SdlAudioApi load() {
  void* library = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
  if (!library) throw std::runtime_error(std::string("no sound card: ") + dlerror());
  SdlAudioApi api{};
  bind(library, api.get_error, "SDL_GetError");
  bind(library, api.set_hint, "SDL_SetHint");
  bind(library, api.init_subsystem, "SDL_InitSubSystem");
  bind(library, api.quit_subsystem, "SDL_QuitSubSystem");
  bind(library, api.open_audio_device, "SDL_OpenAudioDevice");
  bind(library, api.pause_audio_device, "SDL_PauseAudioDevice");
  bind(library, api.get_audio_device_status, "SDL_GetAudioDeviceStatus");
  bind(library, api.close_audio_device, "SDL_CloseAudioDevice");
  bind(library, api.create_semaphore, "SDL_CreateSemaphore");
  bind(library, api.destroy_semaphore, "SDL_DestroySemaphore");
  bind(library, api.sem_value, "SDL_SemValue");
  bind(library, api.sem_post, "SDL_SemPost");
  bind(library, api.sem_wait_timeout, "SDL_SemWaitTimeout");
  return api;  // the library stays loaded for the rest of the process
}

}  // namespace

const SdlAudioApi& sdl_audio() {
  static const SdlAudioApi api = load();
  return api;
}

}  // namespace desktop
