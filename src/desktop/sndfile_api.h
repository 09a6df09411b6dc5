// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <sndfile.h>

namespace desktop {

// The libsndfile calls the FLAC encoder needs, from the library loaded when a FLAC file is
// first written: linking it would load it and its seven codec libraries at the start of
// every command, WAV renders included (which write their files themselves).
struct SndfileApi {
  decltype(&sf_open_virtual) open_virtual;
  decltype(&sf_command) command;
  decltype(&sf_write_short) write_short;
  decltype(&sf_close) close;
  decltype(&sf_strerror) strerror;
  decltype(&sf_error_number) error_number;
};

// Loads the library on the first call; throws std::runtime_error with one line when it
// cannot.
const SndfileApi& sndfile();

}  // namespace desktop
