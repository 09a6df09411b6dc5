// SPDX-License-Identifier: GPL-3.0-or-later
// A render's samples as the bytes of a WAV or FLAC file, as the native writers lay them out.
#include "frontends/web/sound_file.h"

#include <cstring>

#include "dsp/flac_encoder.h"
#include "dsp/format.h"
#include "dsp/pcm16.h"
#include "frontends/web/rfc1321_md5.h"

namespace web {

namespace {

void put(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}
void put_tag(std::vector<std::uint8_t>& out, const char (&tag)[5]) { out.insert(out.end(), tag, tag + 4); }

std::vector<std::int16_t> pcm16(std::span<const float> samples) {
  std::vector<std::int16_t> pcm(samples.size());
  dsp::to_pcm16(samples.data(), samples.size(), pcm.data());
  return pcm;
}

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
  for (const std::int16_t s : pcm16(samples)) put(out, static_cast<std::uint16_t>(s), 2);
  return out;
}

std::vector<std::uint8_t> flac_file(std::span<const float> samples) {
  dsp::FlacEncoder encoder;
  const std::vector<std::int16_t> pcm = pcm16(samples);
  const std::span<const std::byte> frames = encoder.encode(pcm);
  // The header last: it counts the frames and carries the MD5 of the samples as
  // little-endian words, which WebAssembly's memory holds them as.
  const auto header = encoder.header(md5(std::as_bytes(std::span(pcm))));
  std::vector<std::uint8_t> out(header.size() + frames.size());
  std::memcpy(out.data(), header.data(), header.size());
  std::memcpy(out.data() + header.size(), frames.data(), frames.size());
  return out;
}

}  // namespace web
