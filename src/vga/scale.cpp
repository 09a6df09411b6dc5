// SPDX-License-Identifier: GPL-3.0-or-later
#include "vga/scale.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <stdexcept>
#include <string>

namespace vga {

namespace {

std::size_t row_bytes(const Frame& f) { return static_cast<std::size_t>(f.width) * 3; }

void reshape(Frame& f, int width, int height) {
  f.width = width;
  f.height = height;
  f.rgb.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
}

// Division by a fixed divisor as a multiply and shift, exact for every numerator up to
// `largest` (the round-up method: shift = bits(largest) + bits(divisor)).
struct Divider {
  std::uint64_t multiplier;
  int shift;
  Divider(std::uint64_t divisor, std::uint64_t largest)
      : shift(static_cast<int>(std::bit_width(largest) + std::bit_width(divisor))) {
    multiplier = ((std::uint64_t{1} << shift) + divisor - 1) / divisor;
  }
  std::uint64_t operator()(std::uint64_t n) const { return n * multiplier >> shift; }
};

// Rows resampled as areas: input row i spans [i * out_h, (i + 1) * out_h) and output row j
// spans [j * in_h, (j + 1) * in_h) on one integer axis, and each output byte is the mean of
// the input bytes under its span, weighted by overlap and rounded half up.
void resample_rows(const Frame& in, int out_height, Frame& out) {
  reshape(out, in.width, out_height);
  const std::size_t bytes = row_bytes(in);
  const auto in_h = static_cast<std::uint64_t>(in.height);
  const auto out_h = static_cast<std::uint64_t>(out_height);
  const Divider mean(in_h, 255 * in_h + in_h / 2);
  std::vector<std::uint32_t> sum(bytes);
  for (std::uint64_t j = 0; j < out_h; ++j) {
    const std::uint64_t begin = j * in_h, end = begin + in_h;
    const std::uint64_t first = begin / out_h;
    std::uint8_t* dst = out.rgb.data() + j * bytes;
    // Upscaling leaves many output rows inside one input row: those are copies.
    if (end <= (first + 1) * out_h) {
      std::memcpy(dst, in.rgb.data() + first * bytes, bytes);
      continue;
    }
    std::fill(sum.begin(), sum.end(), static_cast<std::uint32_t>(in_h / 2));
    for (std::uint64_t i = first; i * out_h < end; ++i) {
      const auto weight =
          static_cast<std::uint32_t>(std::min(end, (i + 1) * out_h) - std::max(begin, i * out_h));
      const std::uint8_t* src = in.rgb.data() + i * bytes;
      for (std::size_t k = 0; k < bytes; ++k) sum[k] += weight * src[k];
    }
    for (std::size_t k = 0; k < bytes; ++k) dst[k] = static_cast<std::uint8_t>(mean(sum[k]));
  }
}

void repeat(const Frame& in, int across, int down, Frame& out) {
  reshape(out, in.width * across, in.height * down);
  const std::size_t out_bytes = row_bytes(out);
  for (int y = 0; y < in.height; ++y) {
    const std::uint8_t* src = in.rgb.data() + static_cast<std::size_t>(y) * row_bytes(in);
    std::uint8_t* const first = out.rgb.data() + static_cast<std::size_t>(y * down) * out_bytes;
    if (across == 1) {
      std::memcpy(first, src, out_bytes);
    } else {
      std::uint8_t* dst = first;
      for (int x = 0; x < in.width; ++x, src += 3)
        for (int k = 0; k < across; ++k, dst += 3) std::memcpy(dst, src, 3);
    }
    for (int k = 1; k < down; ++k)
      std::memcpy(first + static_cast<std::size_t>(k) * out_bytes, first, out_bytes);
  }
}

}  // namespace

void scale(const Frame& in, int factor, bool aspect, Frame& out) {
  if (factor < 1 || factor > kMaxScale)
    throw std::invalid_argument("the scale is a whole number from 1 to " + std::to_string(kMaxScale));
  if (!aspect) return repeat(in, factor, factor, out);
  const int height = in.width * 3 / 4 * factor;
  if (factor == 1) return resample_rows(in, height, out);
  Frame rows;
  resample_rows(in, height, rows);
  repeat(rows, factor, 1, out);
}

Frame scale(const Frame& in, int factor, bool aspect) {
  Frame out;
  scale(in, factor, aspect, out);
  return out;
}

}  // namespace vga
