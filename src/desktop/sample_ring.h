// SPDX-License-Identifier: GPL-3.0-or-later
// A lock-free ring of samples between the program and the card's callback.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <span>

namespace desktop {

// Lock-free ring of samples between one producer thread and one consumer thread (the sound
// card's callback). Counts only grow; positions are counts modulo the capacity.
class SampleRing {
 public:
  explicit SampleRing(std::size_t min_capacity);

  // Producer: appends as many samples as fit; returns how many.
  std::size_t push(std::span<const float> samples);
  // Consumer: takes up to out.size() samples into out; returns how many.
  std::size_t pop(std::span<float> out) {
    const std::size_t n = peek(out);
    skip(n);
    return n;
  }
  // Consumer: copies up to out.size() samples into out without taking them; returns how many.
  std::size_t peek(std::span<float> out) const;
  // Consumer: takes n samples, at most as many as the ring holds.
  void skip(std::size_t n) {
    tail_.store(tail_.load(std::memory_order_relaxed) + n, std::memory_order_release);
  }

  std::size_t capacity() const { return mask_ + 1; }
  std::uint64_t pushed() const { return head_.load(std::memory_order_acquire); }
  std::uint64_t popped() const { return tail_.load(std::memory_order_acquire); }
  std::size_t size() const { return static_cast<std::size_t>(pushed() - popped()); }

 private:
  std::size_t mask_;
  std::unique_ptr<float[]> data_;
  alignas(64) std::atomic<std::uint64_t> head_{0};
  alignas(64) std::atomic<std::uint64_t> tail_{0};
};

}  // namespace desktop
