// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdint>
#include <span>
#include <vector>

namespace web {

// A 16-bit PCM WAV file, 48 kHz mono, of `samples`, rounded as the native file output rounds
// (clamped to +-1, times 32767, to nearest with halves away from zero).
std::vector<std::uint8_t> wav_file(std::span<const float> samples);

}  // namespace web
