// SPDX-License-Identifier: GPL-3.0-or-later
// Where rendered samples go: the sink interface and the memory sink.
#pragma once
#include <span>
#include <vector>

namespace dsp {

// Where rendered 48 kHz mono samples go: a file, the sound card, memory.
class SampleSink {
 public:
  virtual ~SampleSink() = default;
  virtual void write(std::span<const float> samples) = 0;
};

// Keeps every sample in memory.
class MemorySink final : public SampleSink {
 public:
  void write(std::span<const float> samples) override {
    samples_.insert(samples_.end(), samples.begin(), samples.end());
  }
  const std::vector<float>& samples() const { return samples_; }
  std::vector<float> take() { return std::move(samples_); }

 private:
  std::vector<float> samples_;
};

}  // namespace dsp
