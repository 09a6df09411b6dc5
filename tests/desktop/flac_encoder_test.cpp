// SPDX-License-Identifier: GPL-3.0-or-later
// dsp::FlacEncoder's streams decoded by libsndfile (libFLAC) and checked by `flac -t`; here
// rather than with the DSP tests because the portable core's tests have no libsndfile.
#include "dsp/flac_encoder.h"

#include <gtest/gtest.h>
#include <sndfile.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "dsp/pcm16.h"
#include "program/effects/names.h"
#include "session/render.h"

namespace {

using Bytes = std::vector<std::byte>;
using Samples = std::vector<std::int16_t>;

Bytes encode(const Samples& samples, std::size_t call_samples) {
  dsp::FlacEncoder encoder;
  Bytes stream(dsp::FlacEncoder::kHeaderBytes);
  for (std::size_t at = 0; at < samples.size(); at += call_samples) {
    const auto frames =
        encoder.encode(std::span(samples).subspan(at, std::min(call_samples, samples.size() - at)));
    stream.insert(stream.end(), frames.begin(), frames.end());
  }
  const auto header = encoder.header();
  std::copy(header.begin(), header.end(), stream.begin());
  return stream;
}

// libsndfile reading the stream from memory.
struct Memory {
  const Bytes* bytes;
  sf_count_t at = 0;
};
Memory& memory(void* user) { return *static_cast<Memory*>(user); }
SF_VIRTUAL_IO kReadIo{
    [](void* m) { return static_cast<sf_count_t>(memory(m).bytes->size()); },
    [](sf_count_t offset, int whence, void* m) {
      Memory& mem = memory(m);
      const sf_count_t size = static_cast<sf_count_t>(mem.bytes->size());
      mem.at = std::clamp<sf_count_t>((whence == SEEK_CUR   ? mem.at
                                       : whence == SEEK_END ? size
                                                            : 0) +
                                          offset,
                                      0, size);
      return mem.at;
    },
    [](void* to, sf_count_t count, void* m) {
      Memory& mem = memory(m);
      const sf_count_t n = std::min(count, static_cast<sf_count_t>(mem.bytes->size()) - mem.at);
      std::memcpy(to, mem.bytes->data() + mem.at, static_cast<std::size_t>(n));
      mem.at += n;
      return n;
    },
    [](const void*, sf_count_t, void*) { return sf_count_t{0}; }, [](void* m) { return memory(m).at; }};

Samples decode(const Bytes& stream, SF_INFO& info) {
  Memory mem{&stream};
  SNDFILE* f = sf_open_virtual(&kReadIo, SFM_READ, &info, &mem);
  if (!f) throw std::runtime_error(sf_strerror(nullptr));
  // Until the end, not info.frames: a total of 0 in the header means "unknown".
  Samples samples;
  short chunk[4096];
  while (const sf_count_t n = sf_read_short(f, chunk, 4096)) samples.insert(samples.end(), chunk, chunk + n);
  sf_close(f);
  return samples;
}

// `flac -t`, whose decoder checks every frame's CRCs and the header's figures.
int flac_test(const Bytes& stream) {
  const auto path =
      std::filesystem::temp_directory_path() / ("vornaby-flac-" + std::to_string(::getpid()) + ".flac");
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(stream.data()), static_cast<std::streamsize>(stream.size()));
  const int status = std::system(("flac -t -s " + path.string() + " 2>/dev/null").c_str());
  std::filesystem::remove(path);
  return status;
}

std::uint64_t bits_at(const Bytes& b, std::size_t first_bit, int bits) {
  std::uint64_t value = 0;
  for (int i = 0; i < bits; ++i) {
    const std::size_t bit = first_bit + static_cast<std::size_t>(i);
    value = value << 1 | ((std::to_integer<unsigned>(b[bit / 8]) >> (7 - bit % 8)) & 1);
  }
  return value;
}

struct Streaminfo {
  std::uint64_t min_block, max_block, min_frame, max_frame, rate, channels, bits, samples;
};
Streaminfo streaminfo(const Bytes& b) {
  const std::size_t s = 8 * 8;  // after "fLaC" and the block's own header
  return {bits_at(b, s, 16),          bits_at(b, s + 16, 16), bits_at(b, s + 32, 24),
          bits_at(b, s + 56, 24),     bits_at(b, s + 80, 20), bits_at(b, s + 100, 3) + 1,
          bits_at(b, s + 103, 5) + 1, bits_at(b, s + 108, 36)};
}

// The first frame's subframe type: the header is 6 bytes, with 1 or 2 more for a short
// block's size.
unsigned first_subframe(const Bytes& b, std::size_t first_block) {
  const std::size_t extra = first_block == 4096 ? 0 : first_block <= 256 ? 1 : 2;
  return std::to_integer<unsigned>(b[dsp::FlacEncoder::kHeaderBytes + 6 + extra]) >> 1;
}

constexpr unsigned kConstant = 0, kVerbatim = 1, kFixed = 8;  // FIXED: 8 + the order
constexpr unsigned kAny = 64;

Samples noise(std::size_t n) {
  std::mt19937 random(16);
  std::uniform_int_distribution<int> any(-32768, 32767);
  Samples s(n);
  for (auto& v : s) v = static_cast<std::int16_t>(any(random));
  s[1] = -32768, s[2] = 32767;  // the extremes for sure
  return s;
}

Samples rendered(const char* effect) {
  const std::vector<float> f = session::render_routine(effects::find_item(effect)->routine);
  Samples s(f.size());
  dsp::to_pcm16(f.data(), f.size(), s.data());
  return s;
}

TEST(FlacEncoder, LibFlacDecodesEverySampleAndTheHeaderCountsThem) {
  Samples square(3 * 4096 + 7), ramp(4097), silence(200 * 4096 + 1), mixed(4096 * 3);
  for (std::size_t i = 0; i < square.size(); ++i) square[i] = (i / 55) % 2 ? 32767 : -32768;
  for (std::size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<std::int16_t>(i * 16 - 32768);
  for (std::size_t i = 4096; i < 8192; ++i) mixed[i] = static_cast<std::int16_t>((i * i) % 2001 - 1000);
  const Samples swanson = rendered("swanson");
  ASSERT_GT(swanson.size(), 10 * 4096u);
  struct Case {
    const char* what;
    Samples samples;
    unsigned first_type;  // the first frame's subframe
  };
  const Case cases[] = {
      {"nothing", {}, kAny},
      {"one sample", {-5}, kConstant},
      {"two samples", {-32768, 32767}, kVerbatim},
      {"five samples, order 4 fits", {1, 2, 3, 4, 5}, kAny},
      {"4095 of noise", noise(4095), kVerbatim},
      {"4096 of noise", noise(4096), kVerbatim},
      {"4097 of noise", noise(4097), kVerbatim},
      {"silence, 201 frames", silence, kConstant},
      {"full-scale square", square, kFixed + 1},
      {"ramp", ramp, kFixed + 2},
      {"silence, a pattern, silence", mixed, kConstant},
      {"rendered swanson", swanson, kAny},
  };
  for (const Case& c : cases) {
    for (std::size_t call : {std::size_t{4096}, std::size_t{65536}}) {
      SCOPED_TRACE(std::string(c.what) + ", calls of " + std::to_string(call));
      const Bytes stream = encode(c.samples, call);
      SF_INFO info{};
      const Samples back = decode(stream, info);
      EXPECT_EQ(info.samplerate, 48'000);
      EXPECT_EQ(info.channels, 1);
      EXPECT_EQ(info.format, SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
      ASSERT_EQ(back.size(), c.samples.size());
      for (std::size_t i = 0; i < back.size(); ++i) ASSERT_EQ(back[i], c.samples[i]) << "sample " << i;
      const Streaminfo si = streaminfo(stream);
      EXPECT_EQ(si.samples, c.samples.size());
      EXPECT_EQ(si.rate, 48'000u);
      EXPECT_EQ(si.channels, 1u);
      EXPECT_EQ(si.bits, 16u);
      EXPECT_EQ(si.min_block, 4096u);
      EXPECT_EQ(si.max_block, 4096u);
      if (c.samples.empty()) {
        EXPECT_EQ(stream.size(), dsp::FlacEncoder::kHeaderBytes);
        continue;
      }
      if (c.samples.size() <= 4096) {  // one frame: all of the stream after the header
        EXPECT_EQ(si.min_frame, stream.size() - dsp::FlacEncoder::kHeaderBytes);
        EXPECT_EQ(si.max_frame, si.min_frame);
      }
      if (c.first_type != kAny) {
        EXPECT_EQ(first_subframe(stream, std::min<std::size_t>(4096, c.samples.size())), c.first_type);
      }
      EXPECT_EQ(flac_test(stream), 0);
    }
  }
}

// Frames of known sizes: a CONSTANT one is 11 bytes (12 with a short block's size, 13 once
// the frame number takes two bytes), a VERBATIM one of 4096 samples 8201.
TEST(FlacEncoder, TheHeaderHoldsTheSmallestAndLargestFrame) {
  Samples s(130 * 4096 + 100);
  const Samples loud = noise(4096);
  std::copy(loud.begin(), loud.end(), s.begin() + 4096);
  const Streaminfo si = streaminfo(encode(s, 65536));
  EXPECT_EQ(si.min_frame, 11u);
  EXPECT_EQ(si.max_frame, 8201u);
  EXPECT_EQ(si.samples, s.size());
  const Streaminfo tail = streaminfo(encode(Samples(130 * 4096 + 100), 65536));
  EXPECT_EQ(tail.max_frame, 13u);  // the last: a short block, frame number 130
}

TEST(FlacEncoder, ACallAfterTheShortLastBlockIsRefused) {
  dsp::FlacEncoder encoder;
  const Samples some(100);
  encoder.encode(some);
  EXPECT_THROW(encoder.encode(some), std::logic_error);
}

}  // namespace
