// SPDX-License-Identifier: GPL-3.0-or-later
// Measuring sound in tests: level, tone amplitude, pitch, spectrum.
#pragma once
#include <cstddef>
#include <span>
#include <vector>

namespace testing_support {

// Root mean square of the samples.
double rms(std::span<const float> samples);
// Amplitude of the component at `hz` (a sine of amplitude A measures A), Hann-windowed.
double tone_amplitude(std::span<const float> samples, double rate, double hz);
// Fundamental frequency from rising zero crossings, interpolated between samples.
double zero_crossing_frequency(std::span<const float> samples, double rate);

// Amplitude spectrum of the first 2^k samples (k as large as fits), Blackman-Harris
// windowed (side lobes below -92 dB): bin b is b * rate / size Hz, and a sine of amplitude
// A centred on a bin reads A there.
struct Spectrum {
  std::vector<double> amplitude;
  double bin_hz = 0;
  // Largest amplitude over the bins from lo_hz to hi_hz, and where it is.
  double peak(double lo_hz, double hi_hz, double* at_hz = nullptr) const;
};
Spectrum spectrum(std::span<const float> samples, double rate);

// Decibels of a ratio of amplitudes.
double db(double ratio);

}  // namespace testing_support
