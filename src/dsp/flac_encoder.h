// SPDX-License-Identifier: GPL-3.0-or-later
// The program's own FLAC encoder for 48 kHz mono 16-bit samples.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace dsp {

// A FLAC stream of 48 kHz mono 16-bit samples, made fast rather than small: fixed blocks of
// kBlockSamples, each frame one subframe (CONSTANT for a block of one value, such as
// silence; FIXED of order 0 to 4, whichever leaves the smallest residual, Rice-coded in
// partitions chosen from their sums; VERBATIM where that would be no smaller). The MD5 of the
// samples, which the header carries, is the caller's to work out.
class FlacEncoder {
 public:
  static constexpr std::size_t kBlockSamples = 4096;
  // "fLaC" and the STREAMINFO block, the whole of what comes before the first frame.
  static constexpr std::size_t kHeaderBytes = 42;

  FlacEncoder() = default;

  // The frames of `samples`, which follow those of the calls before: whole blocks, and a
  // shorter last one when the count is not a multiple of kBlockSamples, after which the
  // stream is complete (a further call throws std::logic_error). The bytes stay valid until
  // the next call.
  std::span<const std::byte> encode(std::span<const std::int16_t> samples);

  // The stream's header as far as it is known: the total of samples and the smallest and
  // largest frame of the frames made so far (before any, the "unknown" values), and `md5`,
  // the MD5 of the samples as little-endian 16-bit words (all zeros: unknown).
  std::array<std::byte, kHeaderBytes> header(const std::array<std::uint8_t, 16>& md5 = {}) const;

  std::uint64_t samples() const { return samples_; }

 private:
  // Appends one frame at `out`; returns where it ends.
  std::byte* encode_block(const std::int16_t* samples, std::size_t count, std::byte* out);

  std::unique_ptr<std::byte[]> bytes_;  // the last call's frames
  std::size_t capacity_ = 0;
  std::unique_ptr<std::uint32_t[]> work_;  // a block's residuals and their Rice codes' lengths
  std::uint64_t samples_ = 0;
  std::uint32_t frames_ = 0;
  std::uint32_t min_frame_bytes_ = 0;
  std::uint32_t max_frame_bytes_ = 0;
  bool complete_ = false;
};

}  // namespace dsp
