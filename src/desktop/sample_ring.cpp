// SPDX-License-Identifier: GPL-3.0-or-later
// SampleRing: the lock-free ring between the program and the card.
#include "desktop/sample_ring.h"

#include <algorithm>
#include <bit>

namespace desktop {

SampleRing::SampleRing(std::size_t min_capacity)
    : mask_(std::bit_ceil(std::max<std::size_t>(min_capacity, 2)) - 1), data_(new float[mask_ + 1]) {}

std::size_t SampleRing::push(std::span<const float> samples) {
  const std::uint64_t head = head_.load(std::memory_order_relaxed);
  const std::uint64_t tail = tail_.load(std::memory_order_acquire);
  const std::size_t n = std::min(samples.size(), capacity() - static_cast<std::size_t>(head - tail));
  const std::size_t at = static_cast<std::size_t>(head) & mask_;
  const std::size_t first = std::min(n, capacity() - at);
  std::copy_n(samples.begin(), first, data_.get() + at);
  std::copy_n(samples.begin() + static_cast<std::ptrdiff_t>(first), n - first, data_.get());
  head_.store(head + n, std::memory_order_release);
  return n;
}

std::size_t SampleRing::peek(std::span<float> out) const {
  const std::uint64_t tail = tail_.load(std::memory_order_relaxed);
  const std::uint64_t head = head_.load(std::memory_order_acquire);
  const std::size_t n = std::min(out.size(), static_cast<std::size_t>(head - tail));
  const std::size_t at = static_cast<std::size_t>(tail) & mask_;
  const std::size_t first = std::min(n, capacity() - at);
  std::copy_n(data_.get() + at, first, out.begin());
  std::copy_n(data_.get(), n - first, out.begin() + static_cast<std::ptrdiff_t>(first));
  return n;
}

}  // namespace desktop
