// SPDX-License-Identifier: GPL-3.0-or-later
// The page's sound files and the MD5 they carry, checked against RFC 1321 and nettle.
#include "frontends/web/sound_file.h"

#include <gtest/gtest.h>
#include <nettle/md5.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "frontends/web/rfc1321_md5.h"

namespace {

std::string hex(const std::array<std::uint8_t, 16>& d) {
  std::string s;
  char two[3];
  for (const std::uint8_t b : d) {
    std::snprintf(two, sizeof two, "%02x", b);
    s += two;
  }
  return s;
}

std::string md5_of(const std::string& text) { return hex(web::md5(std::as_bytes(std::span(text)))); }

// The test suite of RFC 1321, and lengths around the padding's edges (digests from md5sum).
TEST(WebMd5, GivesTheDigestsOfTheRfc) {
  EXPECT_EQ(md5_of(""), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(md5_of("a"), "0cc175b9c0f1b6a831c399e269772661");
  EXPECT_EQ(md5_of("abc"), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(md5_of("message digest"), "f96b697d7cb7938d525a2f31aaf161d0");
  EXPECT_EQ(md5_of("abcdefghijklmnopqrstuvwxyz"), "c3fcd3d76192e4007dfb496cca67e13b");
  EXPECT_EQ(md5_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"),
            "d174ab98d277d9f5a5611c2c9f419d9f");
  EXPECT_EQ(md5_of("12345678901234567890123456789012345678901234567890123456789012345678901234567890"),
            "57edf4a22be3c955ac49da2e2107b67a");
  EXPECT_EQ(md5_of(std::string(55, 'x')), "04364420e25c512fd958a70738aa8f72");
  EXPECT_EQ(md5_of(std::string(56, 'x')), "668a72d5ba17f08e62dabcafad6db14b");
  EXPECT_EQ(md5_of(std::string(64, 'x')), "c1bb4f81d892b2d57947682aeb252456");
}

// The FLAC file's STREAMINFO: 4096-sample blocks, 48 kHz mono 16-bit, the count of samples
// and the MD5 of the samples as 16-bit little-endian words.
// The page has no nettle to ask, so its own MD5 must give nettle's digests: lengths across
// several 64-byte blocks and every padding edge, of bytes of every value.
TEST(WebMd5, GivesNettlesDigests) {
  std::mt19937 random(1321);
  for (std::size_t length = 0; length <= 300; ++length) {
    std::vector<std::byte> bytes(length);
    for (std::byte& b : bytes) b = static_cast<std::byte>(random() & 0xff);
    md5_ctx ctx;
    md5_init(&ctx);
    md5_update(&ctx, bytes.size(), reinterpret_cast<const std::uint8_t*>(bytes.data()));
    std::array<std::uint8_t, 16> expected{};
    md5_digest(&ctx, expected.size(), expected.data());
    EXPECT_EQ(hex(web::md5(bytes)), hex(expected)) << length << " bytes";
  }
}

TEST(WebSoundFile, TheFlacFileCountsItsSamplesAndCarriesTheirMd5) {
  std::vector<float> samples(10'000);
  for (std::size_t i = 0; i < samples.size(); ++i)
    samples[i] = 0.5f * std::sin(static_cast<float>(i) * 0.05f);
  const std::vector<std::uint8_t> flac = web::flac_file(samples);
  ASSERT_GT(flac.size(), 42u);
  EXPECT_EQ(std::string(flac.begin(), flac.begin() + 4), "fLaC");
  const std::uint8_t* info = flac.data() + 8;  // after the block header
  EXPECT_EQ(info[0] << 8 | info[1], 4096);     // smallest block
  const std::uint64_t packed = std::uint64_t{info[10]} << 56 | std::uint64_t{info[11]} << 48 |
                               std::uint64_t{info[12]} << 40 | std::uint64_t{info[13]} << 32 |
                               std::uint64_t{info[14]} << 24 | std::uint64_t{info[15]} << 16 |
                               std::uint64_t{info[16]} << 8 | info[17];
  EXPECT_EQ(packed >> 44, 48'000u);            // rate
  EXPECT_EQ((packed >> 41) & 7, 0u);           // one channel
  EXPECT_EQ((packed >> 36) & 31, 15u);         // 16 bits
  EXPECT_EQ(packed & 0xF'FFFF'FFFF, 10'000u);  // samples
  // The WAV file of the same render holds the same 16-bit samples.
  const std::vector<std::uint8_t> wav = web::wav_file(samples);
  ASSERT_EQ(wav.size(), 44 + 2 * samples.size());
  const auto pcm = std::as_bytes(std::span(wav).subspan(44));
  const std::array<std::uint8_t, 16> expected = web::md5(pcm);
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), info + 18));
}

}  // namespace
