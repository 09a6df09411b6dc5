// SPDX-License-Identifier: GPL-3.0-or-later
// SharedLibrary: dlopen and dlsym, with one-line failures.
#include "desktop/shared_library.h"

#include <dlfcn.h>

#include <stdexcept>
#include <utility>

namespace desktop {

SharedLibrary::SharedLibrary(const char* file, std::string what)
    : file_(file), what_(std::move(what)), handle_(dlopen(file, RTLD_NOW | RTLD_LOCAL)) {
  if (!handle_) throw std::runtime_error(what_ + ": " + dlerror());
}

void* SharedLibrary::find(const char* symbol) const {
  void* address = dlsym(handle_, symbol);
  if (!address) throw std::runtime_error(what_ + ": " + file_ + " lacks " + symbol);
  return address;
}

}  // namespace desktop
