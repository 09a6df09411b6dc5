#pragma once
#include <cstddef>
#include <span>

namespace testing_support {

// Root mean square of the samples.
double rms(std::span<const float> samples);
// Amplitude of the component at `hz` (a sine of amplitude A measures A), Hann-windowed.
double tone_amplitude(std::span<const float> samples, double rate, double hz);
// Fundamental frequency from rising zero crossings, interpolated between samples.
double zero_crossing_frequency(std::span<const float> samples, double rate);

}  // namespace testing_support
