// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop/sndfile_api.h"

#include <dlfcn.h>

#include <stdexcept>
#include <string>

namespace desktop {

namespace {

constexpr const char* kLibrary = "libsndfile.so.1";

template <typename F>
void bind(void* library, F& function, const char* name) {
  function = reinterpret_cast<F>(dlsym(library, name));
  if (!function) throw std::runtime_error(std::string("no FLAC encoder: ") + kLibrary + " lacks " + name);
}

SndfileApi load() {
  void* library = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
  if (!library) throw std::runtime_error(std::string("no FLAC encoder: ") + dlerror());
  SndfileApi api{};
  bind(library, api.open_virtual, "sf_open_virtual");
  bind(library, api.command, "sf_command");
  bind(library, api.write_short, "sf_write_short");
  bind(library, api.close, "sf_close");
  bind(library, api.strerror, "sf_strerror");
  bind(library, api.error_number, "sf_error_number");
  return api;  // the library stays loaded for the rest of the process
}

}  // namespace

const SndfileApi& sndfile() {
  static const SndfileApi api = load();
  return api;
}

}  // namespace desktop
