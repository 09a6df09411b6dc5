// SPDX-License-Identifier: GPL-3.0-or-later
// A hash of samples that pins rendered sound exactly.
#pragma once
#include <bit>
#include <cstdint>
#include <span>

namespace testing_support {

// FNV-1a over the bit patterns of the samples: pins rendered sound exactly.
inline std::uint64_t sample_hash(std::span<const float> samples) {
  std::uint64_t h = 0xcbf29ce484222325;
  for (const float s : samples) {
    const auto bits = std::bit_cast<std::uint32_t>(s);
    for (int byte = 0; byte < 4; ++byte) {
      h ^= (bits >> (8 * byte)) & 0xFF;
      h *= 0x100000001b3;
    }
  }
  return h;
}

}  // namespace testing_support
