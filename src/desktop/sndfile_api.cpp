// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop/sndfile_api.h"

#include "desktop/shared_library.h"

namespace desktop {

namespace {

constexpr const char* kLibrary = "libsndfile.so.1";

SndfileApi load() {
  const SharedLibrary library(kLibrary, "no FLAC encoder");
  SndfileApi api{};
  library.bind(api.open_virtual, "sf_open_virtual");
  library.bind(api.command, "sf_command");
  library.bind(api.write_short, "sf_write_short");
  library.bind(api.close, "sf_close");
  library.bind(api.strerror, "sf_strerror");
  library.bind(api.error_number, "sf_error_number");
  return api;  // the library stays loaded for the rest of the process
}

}  // namespace

const SndfileApi& sndfile() {
  static const SndfileApi api = load();
  return api;
}

}  // namespace desktop
