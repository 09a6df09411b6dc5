// SPDX-License-Identifier: GPL-3.0-or-later
// The catalogue's downloads: a render as the bytes of a WAV or FLAC file, as natively written.
#pragma once
#include <cstdint>
#include <span>
#include <vector>

namespace web {

// A 16-bit PCM WAV file, 48 kHz mono, of `samples`, rounded as the native file output rounds
// (dsp::to_pcm16: clamped to +-1, times 32767, to nearest with halves away from zero).
std::vector<std::uint8_t> wav_file(std::span<const float> samples);

// The FLAC file of the same 16-bit samples, by the program's own encoder, byte for byte as
// `vornaby render NAME -o NAME.flac` writes it.
std::vector<std::uint8_t> flac_file(std::span<const float> samples);

}  // namespace web
