// SPDX-License-Identifier: GPL-3.0-or-later
// The spectrogram chart: its layout, palette and drawing.
#pragma once
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "picture/raster.h"
#include "picture/spectrogram.h"

namespace picture {

// The picture of a spectrogram: a title line, the plot with time across and 0-20 kHz up on
// labelled axes, and a colour scale of -100 to 0 dBFS at the right. Every picture has the
// same size and the same palette, so pictures of different sounds compare directly.
inline constexpr int kChartWidth = 800;
inline constexpr int kChartHeight = 300;
// The plot's cells, one column per slice of time and one row per 80 Hz band.
inline constexpr int kPlotLeft = 32;
inline constexpr int kPlotTop = 24;
inline constexpr int kPlotWidth = 700;
inline constexpr int kPlotHeight = 250;
inline constexpr double kTopHz = 20'000;
inline constexpr double kFloorDb = -100;
inline constexpr double kCeilingDb = 0;
// Levels of the colour scale, 10 dB each from kFloorDb up; anything quieter, silence
// included, is the floor colour. Steps this coarse keep the pictures small and read like
// contours.
inline constexpr int kLevels = 10;

inline constexpr std::uint8_t kPaper = 0;
inline constexpr std::uint8_t kInk = 1;
inline constexpr std::uint8_t kFloor = 2;
inline constexpr std::uint8_t kFirstLevel = 3;

// The palette index of a level in dBFS.
std::uint8_t chart_level_colour(double db);
// The picture's row of pixels that shows `hz` (0 <= hz < kTopHz); kTopHz itself is the
// frame line above the plot.
int chart_pixel_row(double hz);
// The palette: paper, ink, the floor, then the levels from quietest to loudest, each darker
// than the last so that the picture reads in grey print too.
std::span<const Rgb> chart_palette();

// Draws the spectrogram of `samples` (at `rate` Hz), the whole sound fitted to the plot's
// width; a sound shorter than 10 ms is drawn on a 10 ms axis. The title line also names
// the analysis window.
Raster spectrogram_chart(std::span<const float> samples, double rate, std::string_view title);

}  // namespace picture
