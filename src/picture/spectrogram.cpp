// SPDX-License-Identifier: GPL-3.0-or-later
// The spectrogram's analysis: windowed FFTs through FFTW, banded and in dBFS.
#include "picture/spectrogram.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <numbers>

namespace picture {

namespace {

struct FftwFree {
  void operator()(void* p) const { fftwf_free(p); }
};
struct PlanDestroy {
  void operator()(fftwf_plan p) const { fftwf_destroy_plan(p); }
};

template <typename T>
std::unique_ptr<T[], FftwFree> fftw_array(std::size_t n) {
  auto* p = static_cast<T*>(fftwf_malloc(sizeof(T) * n));
  if (!p) throw std::bad_alloc();
  return std::unique_ptr<T[], FftwFree>(p);
}

std::vector<float> blackman_harris(int n) {
  std::vector<float> w(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    const double x = 2 * std::numbers::pi * i / n;
    w[static_cast<std::size_t>(i)] = static_cast<float>(
        0.35875 - 0.48829 * std::cos(x) + 0.14128 * std::cos(2 * x) - 0.01168 * std::cos(3 * x));
  }
  return w;
}

// The bins whose centres lie in each band.
struct Band {
  int first, last;
};
std::vector<Band> bands(int rows, double row_hz, double bin_hz, int bins) {
  std::vector<Band> out(static_cast<std::size_t>(rows));
  for (int r = 0; r < rows; ++r) {
    const int first = static_cast<int>(std::ceil(r * row_hz / bin_hz));
    const int last = static_cast<int>(std::ceil((r + 1) * row_hz / bin_hz)) - 1;
    out[static_cast<std::size_t>(r)] = {std::min(first, bins - 1), std::min(last, bins - 1)};
  }
  return out;
}

}  // namespace

int window_size(std::size_t span) {
  int n = 256;
  while (n < 2048 && static_cast<std::size_t>(n) * 2 * 80 <= span) n *= 2;
  return n;
}

Spectrogram analyse(std::span<const float> samples, double rate, std::size_t span, int window_samples,
                    int columns, int rows, double top_hz) {
  const int n = window_samples;
  // Zero padding puts at least two bins in every band, so a tone between the bins of a
  // short window still peaks in its own band.
  int fft_size = n;
  while (rate / fft_size > top_hz / rows / 2) fft_size *= 2;
  const int bins = fft_size / 2 + 1;
  const std::vector<float> window = blackman_harris(n);
  double window_sum = 0;
  for (const float w : window) window_sum += w;
  // A sine of amplitude A centred on a bin reads A: |X| = A * sum(w) / 2.
  const double to_amplitude = 2 / window_sum;

  auto in = fftw_array<float>(static_cast<std::size_t>(fft_size));
  std::fill(in.get(), in.get() + fft_size, 0.0f);
  auto out = fftw_array<fftwf_complex>(static_cast<std::size_t>(bins));
  // Estimated, not measured, plans: the same input gives the same picture on every run.
  const std::unique_ptr<fftwf_plan_s, PlanDestroy> plan(
      fftwf_plan_dft_r2c_1d(fft_size, in.get(), out.get(), FFTW_ESTIMATE));

  Spectrogram s;
  s.columns = columns;
  s.rows = rows;
  s.row_hz = top_hz / rows;
  s.db.assign(static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows), Spectrogram::kSilenceDb);
  const std::vector<Band> band = bands(rows, s.row_hz, rate / fft_size, bins);
  std::vector<double> power(static_cast<std::size_t>(bins));

  const double slice = static_cast<double>(span) / columns;
  const int windows_per_slice = std::max(1, static_cast<int>(std::ceil(slice / (n / 4))));
  const auto length = static_cast<std::ptrdiff_t>(std::min(span, samples.size()));
  for (int c = 0; c < columns; ++c) {
    float* cell = s.db.data() + static_cast<std::size_t>(c) * static_cast<std::size_t>(rows);
    for (int k = 0; k < windows_per_slice; ++k) {
      const double centre = (c + (k + 0.5) / windows_per_slice) * slice;
      const std::ptrdiff_t start = static_cast<std::ptrdiff_t>(std::floor(centre)) - n / 2;
      bool silent = true;
      for (int i = 0; i < n; ++i) {
        const std::ptrdiff_t at = start + i;
        const float x = at >= 0 && at < length ? samples[static_cast<std::size_t>(at)] : 0.0f;
        silent = silent && x == 0;
        in[static_cast<std::size_t>(i)] = x * window[static_cast<std::size_t>(i)];
      }
      if (silent) continue;  // digital silence needs no transform
      fftwf_execute(plan.get());
      for (int b = 0; b < bins; ++b) {
        const double re = out[static_cast<std::size_t>(b)][0], im = out[static_cast<std::size_t>(b)][1];
        power[static_cast<std::size_t>(b)] = re * re + im * im;
      }
      for (int r = 0; r < rows; ++r) {
        const Band& b = band[static_cast<std::size_t>(r)];
        const double peak = *std::max_element(power.begin() + b.first, power.begin() + b.last + 1);
        if (peak <= 0) continue;
        const auto level = static_cast<float>(20 * std::log10(std::sqrt(peak) * to_amplitude));
        cell[r] = std::max(cell[r], std::max(level, Spectrogram::kSilenceDb));
      }
    }
  }
  return s;
}

}  // namespace picture
