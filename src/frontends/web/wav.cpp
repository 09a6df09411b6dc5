// SPDX-License-Identifier: GPL-3.0-or-later
#include "frontends/web/wav.h"

#include <algorithm>
#include <cmath>

#include "dsp/format.h"

namespace web {

namespace {

void put(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}
void put_tag(std::vector<std::uint8_t>& out, const char (&tag)[5]) { out.insert(out.end(), tag, tag + 4); }

}  // namespace

std::vector<std::uint8_t> wav_file(std::span<const float> samples) {
  const auto data_bytes = static_cast<std::uint32_t>(samples.size() * 2);
  std::vector<std::uint8_t> out;
  out.reserve(44 + data_bytes);
  put_tag(out, "RIFF");
  put(out, 36 + data_bytes, 4);
  put_tag(out, "WAVE");
  put_tag(out, "fmt ");
  put(out, 16, 4);
  put(out, 1, 2);  // PCM
  put(out, 1, 2);  // mono
  put(out, dsp::kSampleRate, 4);
  put(out, dsp::kSampleRate * 2, 4);
  put(out, 2, 2);
  put(out, 16, 2);
  put_tag(out, "data");
  put(out, data_bytes, 4);
  for (const float s : samples) {
    const auto pcm = static_cast<std::int16_t>(std::lround(std::clamp(s, -1.0f, 1.0f) * 32767.0f));
    put(out, static_cast<std::uint16_t>(pcm), 2);
  }
  return out;
}

}  // namespace web
