// SPDX-License-Identifier: GPL-3.0-or-later
// A sound's spectrogram: levels over time and frequency.
#pragma once
#include <cstddef>
#include <span>
#include <vector>

namespace picture {

// Levels of a sound over time and frequency in dBFS: a full-scale sine reads 0 dB in the
// row of its frequency. Digital silence reads kSilenceDb.
struct Spectrogram {
  static constexpr float kSilenceDb = -300;

  int columns = 0;  // equal slices of time, the first starting at sample 0
  int rows = 0;     // equal bands of frequency, row 0 from 0 Hz up
  double row_hz = 0;
  std::vector<float> db;  // column by column, rows from the lowest band up

  float at(int column, int row) const {
    return db[static_cast<std::size_t>(column) * static_cast<std::size_t>(rows) +
              static_cast<std::size_t>(row)];
  }
};

// The analysis window for a picture of `span` samples: the largest power of two up to an
// eightieth of the span, from 256 to 2048 samples. A short effect changes fast and needs the finer time;
// a long one gets the finer frequency.
int window_size(std::size_t span);

// Fits the first `span` samples (those past the end of `samples` are silence) into `columns`
// slices of time and the band from 0 to `top_hz` into `rows` bands, with a Blackman-Harris
// window of `window` samples, zero-padded to at least two bins a band, whose side lobes stay below -92 dB so
// a square wave's harmonics do not smear over the quiet bands. Each cell is the loudest reading of the
// windows centred inside its slice (at least one, at most a quarter window apart) over the bins inside its
// band, so a short click or a narrow tone is kept however the picture is scaled.
Spectrogram analyse(std::span<const float> samples, double rate, std::size_t span, int window, int columns,
                    int rows, double top_hz);

}  // namespace picture
