#pragma once
#include <cstdint>
#include <span>

namespace audio {

// Where rendered 48 kHz mono samples go.
class SampleSink {
 public:
  virtual ~SampleSink() = default;
  virtual void write(std::span<const float> samples) = 0;
  // Completes the output (a file is finalised, a device plays out what it holds). A sink
  // destroyed without close() discards what it could not finish.
  virtual void close() {}
};

// Takes samples and keeps only their count.
class NullSink final : public SampleSink {
 public:
  void write(std::span<const float> samples) override { samples_ += samples.size(); }
  std::uint64_t samples() const { return samples_; }

 private:
  std::uint64_t samples_ = 0;
};

}  // namespace audio
