// SPDX-License-Identifier: GPL-3.0-or-later
// Tests of the sample ring, alone and across two threads.
#include "desktop/sample_ring.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

TEST(SampleRing, KeepsOrderAcrossTheWrapAndStopsWhenFull) {
  desktop::SampleRing ring(5);
  ASSERT_EQ(ring.capacity(), 8u);
  const float a[] = {1, 2, 3, 4, 5, 6};
  EXPECT_EQ(ring.push(a), 6u);
  float out[4];
  EXPECT_EQ(ring.pop(out), 4u);
  EXPECT_EQ(std::vector<float>(out, out + 4), (std::vector<float>{1, 2, 3, 4}));
  const float b[] = {7, 8, 9, 10, 11, 12, 13};
  EXPECT_EQ(ring.push(b), 6u) << "two left, room for six";
  EXPECT_EQ(ring.size(), 8u);
  float all[10];
  EXPECT_EQ(ring.pop(all), 8u);
  EXPECT_EQ(std::vector<float>(all, all + 8), (std::vector<float>{5, 6, 7, 8, 9, 10, 11, 12}));
  EXPECT_EQ(ring.pop(all), 0u);
  EXPECT_EQ(ring.pushed(), 12u);
  EXPECT_EQ(ring.popped(), 12u);
}

TEST(SampleRing, OneProducerAndOneConsumerSeeEverySampleOnce) {
  desktop::SampleRing ring(64);
  constexpr int kCount = 200'000;
  std::thread producer([&] {
    std::vector<float> chunk;
    for (int next = 0; next < kCount;) {
      chunk.clear();
      for (int i = 0; i < 37 && next + i < kCount; ++i) chunk.push_back(static_cast<float>(next + i));
      std::span<const float> left(chunk);
      while (!left.empty()) {
        const std::size_t n = ring.push(left);
        next += static_cast<int>(n);
        left = left.subspan(n);
        if (n == 0) std::this_thread::yield();
      }
    }
  });
  int expected = 0;
  bool in_order = true;
  float buf[23];
  while (expected < kCount) {
    const std::size_t n = ring.pop(buf);
    for (std::size_t i = 0; i < n; ++i) in_order &= buf[i] == static_cast<float>(expected++);
    if (n == 0) std::this_thread::yield();
  }
  producer.join();
  EXPECT_TRUE(in_order);
  EXPECT_EQ(ring.size(), 0u);
}

}  // namespace
