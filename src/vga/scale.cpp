// SPDX-License-Identifier: GPL-3.0-or-later
// Whole-step and 4:3 scaling of the frame, in integer arithmetic.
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

// Output rows resampled as areas: input row i spans [i * out_h, (i + 1) * out_h) and output
// row j spans [j * in_h, (j + 1) * in_h) on one integer axis, and each output byte is the
// mean of the input bytes under its span, weighted by overlap and rounded half up.
class RowResampler {
 public:
  RowResampler(int in_height, int out_height)
      : in_h_(static_cast<std::uint64_t>(in_height)),
        out_h_(static_cast<std::uint64_t>(out_height)),
        mean_(in_h_, 255 * in_h_ + in_h_ / 2) {}

  // Pixels [x0, x1) of output row `j` into `dst`.
  void row(const Frame& in, std::uint64_t j, int x0, int x1, std::uint8_t* dst) {
    const std::size_t bytes = static_cast<std::size_t>(x1 - x0) * 3;
    const std::uint8_t* column = in.rgb.data() + static_cast<std::size_t>(x0) * 3;
    const std::uint64_t begin = j * in_h_, end = begin + in_h_;
    const std::uint64_t first = begin / out_h_;
    // Upscaling leaves many output rows inside one input row: those are copies.
    if (end <= (first + 1) * out_h_) {
      std::memcpy(dst, column + first * row_bytes(in), bytes);
      return;
    }
    sum_.assign(bytes, static_cast<std::uint32_t>(in_h_ / 2));
    for (std::uint64_t i = first; i * out_h_ < end; ++i) {
      const auto weight =
          static_cast<std::uint32_t>(std::min(end, (i + 1) * out_h_) - std::max(begin, i * out_h_));
      const std::uint8_t* src = column + i * row_bytes(in);
      for (std::size_t k = 0; k < bytes; ++k) sum_[k] += weight * src[k];
    }
    for (std::size_t k = 0; k < bytes; ++k) dst[k] = static_cast<std::uint8_t>(mean_(sum_[k]));
  }

 private:
  std::uint64_t in_h_, out_h_;
  Divider mean_;
  std::vector<std::uint32_t> sum_;
};

// `pixels` pixels of `src`, each `across` times over, into `dst`.
void widen(const std::uint8_t* src, int pixels, int across, std::uint8_t* dst) {
  if (across == 1) {
    std::memcpy(dst, src, static_cast<std::size_t>(pixels) * 3);
    return;
  }
  for (int x = 0; x < pixels; ++x, src += 3)
    for (int k = 0; k < across; ++k, dst += 3) std::memcpy(dst, src, 3);
}

void check(int factor) {
  if (factor < 1 || factor > kMaxScale)
    throw std::invalid_argument("the scale is a whole number from 1 to " + std::to_string(kMaxScale));
}

}  // namespace

Box rescale(const Frame& in, int factor, bool aspect, const Box& changed, Frame& out) {
  check(factor);
  const int x0 = changed.x0, x1 = changed.x1, pixels = x1 - x0;
  const std::size_t out_bytes = row_bytes(out);
  const auto at = [&out, out_bytes, x0, factor](std::int64_t y) {
    return out.rgb.data() + static_cast<std::size_t>(y) * out_bytes +
           static_cast<std::size_t>(x0 * factor) * 3;
  };
  if (!aspect) {
    const auto span = static_cast<std::size_t>(pixels * factor) * 3;
    for (int y = changed.y0; y < changed.y1; ++y) {
      std::uint8_t* first = at(y * factor);
      widen(in.rgb.data() + static_cast<std::size_t>(y) * row_bytes(in) + static_cast<std::size_t>(x0) * 3,
            pixels, factor, first);
      for (int k = 1; k < factor; ++k)
        std::memcpy(first + static_cast<std::size_t>(k) * out_bytes, first, span);
    }
    return {x0 * factor, changed.y0 * factor, x1 * factor, changed.y1 * factor};
  }
  // The output rows whose spans the changed input rows reach.
  const auto in_h = static_cast<std::int64_t>(in.height), out_h = static_cast<std::int64_t>(out.height);
  const std::int64_t first = changed.y0 * out_h / in_h;
  const std::int64_t end = std::min(out_h, (changed.y1 * out_h + in_h - 1) / in_h);
  RowResampler rows(in.height, out.height);
  std::vector<std::uint8_t> line(factor == 1 ? 0 : static_cast<std::size_t>(pixels) * 3);
  for (std::int64_t j = first; j < end; ++j) {
    if (factor == 1) {
      rows.row(in, static_cast<std::uint64_t>(j), x0, x1, at(j));
    } else {
      rows.row(in, static_cast<std::uint64_t>(j), x0, x1, line.data());
      widen(line.data(), pixels, factor, at(j));
    }
  }
  return {x0 * factor, static_cast<int>(first), x1 * factor, static_cast<int>(end)};
}

void scale(const Frame& in, int factor, bool aspect, Frame& out) {
  check(factor);
  reshape(out, in.width * factor, aspect ? in.width * 3 / 4 * factor : in.height * factor);
  rescale(in, factor, aspect, {0, 0, in.width, in.height}, out);
}

Frame scale(const Frame& in, int factor, bool aspect) {
  Frame out;
  scale(in, factor, aspect, out);
  return out;
}

}  // namespace vga
