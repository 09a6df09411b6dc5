// SPDX-License-Identifier: GPL-3.0-or-later
// The spectrogram chart drawn: plot, axes, title and colour scale.
#include "picture/spectrogram_chart.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>

#include "picture/lettering.h"

namespace picture {

namespace {

constexpr int kScaleLeft = kPlotLeft + kPlotWidth + 14;
constexpr int kScaleWidth = 12;
constexpr int kTick = 4;
constexpr double kMinSeconds = 0.01;

// One colour a level, quietest to loudest: cream through yellow, orange, red and purple
// to near black, each darker than the last.
constexpr std::array<Rgb, kLevels> kLevelColours{{{252, 243, 200},
                                                  {252, 232, 160},
                                                  {250, 204, 112},
                                                  {245, 165, 72},
                                                  {232, 120, 56},
                                                  {208, 78, 60},
                                                  {166, 44, 78},
                                                  {116, 24, 90},
                                                  {62, 12, 66},
                                                  {16, 6, 30}}};

constexpr std::array<Rgb, kFirstLevel + kLevels> make_palette() {
  std::array<Rgb, kFirstLevel + kLevels> p{};
  p[kPaper] = {255, 255, 255};
  p[kInk] = {0, 0, 0};
  p[kFloor] = {255, 255, 255};
  for (std::size_t level = 0; level < kLevels; ++level) p[kFirstLevel + level] = kLevelColours[level];
  return p;
}

constexpr std::array<Rgb, kFirstLevel + kLevels> kPalette = make_palette();

void frame(Raster& r, int x, int y, int w, int h) {
  r.fill(x - 1, y - 1, w + 2, 1, kInk);
  r.fill(x - 1, y + h, w + 2, 1, kInk);
  r.fill(x - 1, y, 1, h, kInk);
  r.fill(x + w, y, 1, h, kInk);
}

// A tick step of 1, 2 or 5 times a power of ten giving at most `most` intervals over `span`.
double tick_step(double span, int most) {
  const double raw = span / most;
  const double power = std::pow(10, std::floor(std::log10(raw)));
  for (const double m : {1.0, 2.0, 5.0})
    if (m * power >= raw) return m * power;
  return 10 * power;
}

std::string number(double value, int decimals) {
  char text[32];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

void time_axis(Raster& r, double seconds) {
  const double step = tick_step(seconds, 10);
  const int decimals = std::max(0, -static_cast<int>(std::floor(std::log10(step) + 1e-9)));
  const int y = kPlotTop + kPlotHeight + 1;
  for (int i = 0; i * step <= seconds * (1 + 1e-9); ++i) {
    const int x =
        kPlotLeft + std::min(kPlotWidth - 1, static_cast<int>(std::lround(i * step / seconds * kPlotWidth)));
    r.fill(x, y, 1, kTick, kInk);
    const std::string label = number(i * step, decimals);
    draw_text(r, x - text_width(label) / 2, y + kTick + 2, label, kInk);
  }
  const std::string name = "time (s)";
  draw_text(r, kPlotLeft + (kPlotWidth - text_width(name)) / 2, kChartHeight - kGlyphHeight - 2, name, kInk);
}

void frequency_axis(Raster& r) {
  for (int khz = 0; khz <= 20; khz += 2) {
    const int y = chart_pixel_row(khz * 1000.0);
    r.fill(kPlotLeft - 1 - kTick, y, kTick, 1, kInk);
    const std::string label = std::to_string(khz);
    draw_text(r, kPlotLeft - kTick - 3 - text_width(label), y - kCapHeight / 2, label, kInk);
  }
  draw_text(r, kPlotLeft - kTick - 3 - text_width("kHz"), kPlotTop - kCapHeight - 6, "kHz", kInk);
}

void colour_scale(Raster& r) {
  for (int y = 0; y < kPlotHeight; ++y) {
    const double db = kFloorDb + (kCeilingDb - kFloorDb) * (y + 0.5) / kPlotHeight;
    r.fill(kScaleLeft, kPlotTop + kPlotHeight - 1 - y, kScaleWidth, 1, chart_level_colour(db));
  }
  frame(r, kScaleLeft, kPlotTop, kScaleWidth, kPlotHeight);
  for (int db = 0; db >= -100; db -= 20) {
    const int y =
        kPlotTop +
        static_cast<int>(std::lround((kCeilingDb - db) / (kCeilingDb - kFloorDb) * (kPlotHeight - 1)));
    r.fill(kScaleLeft + kScaleWidth + 1, y, kTick - 1, 1, kInk);
    draw_text(r, kScaleLeft + kScaleWidth + kTick + 2, y - kCapHeight / 2, std::to_string(db), kInk);
  }
  draw_text(r, kScaleLeft + kScaleWidth / 2 - text_width("dBFS") / 2, kPlotTop - kCapHeight - 6, "dBFS",
            kInk);
}

}  // namespace

std::uint8_t chart_level_colour(double db) {
  if (db < kFloorDb) return kFloor;
  const double x = (db - kFloorDb) / (kCeilingDb - kFloorDb) * kLevels;
  return static_cast<std::uint8_t>(kFirstLevel + std::min(static_cast<int>(x), kLevels - 1));
}

int chart_pixel_row(double hz) {
  return kPlotTop + kPlotHeight - 1 - static_cast<int>(hz / (kTopHz / kPlotHeight));
}

std::span<const Rgb> chart_palette() { return kPalette; }

Raster spectrogram_chart(std::span<const float> samples, double rate, std::string_view title) {
  const auto span = std::max(samples.size(), static_cast<std::size_t>(std::ceil(kMinSeconds * rate)));
  const int window = window_size(span);
  const Spectrogram s = analyse(samples, rate, span, window, kPlotWidth, kPlotHeight, kTopHz);
  Raster r(kChartWidth, kChartHeight, kPaper);
  for (int c = 0; c < s.columns; ++c)
    for (int row = 0; row < s.rows; ++row)
      r.set(kPlotLeft + c, kPlotTop + kPlotHeight - 1 - row, chart_level_colour(s.at(c, row)));
  frame(r, kPlotLeft, kPlotTop, kPlotWidth, kPlotHeight);
  time_axis(r, static_cast<double>(span) / rate);
  frequency_axis(r);
  colour_scale(r);
  draw_text(r, kPlotLeft, 3, title, kInk);
  char note[48];
  std::snprintf(note, sizeof note, "window %d (%.1f ms)", window, window * 1000 / rate);
  draw_text(r, kPlotLeft + kPlotWidth - text_width(note), 3, note, kInk);
  return r;
}

}  // namespace picture
