// SPDX-License-Identifier: GPL-3.0-or-later
// The cost of the VGA picture: one 720 x 400 frame of a screen where every cell differs, and
// the 4:3 display scalings a window or a screenshot adds to it.
#include <benchmark/benchmark.h>

#include "pc/text_screen.h"
#include "vga/rasterizer.h"
#include "vga/scale.h"

namespace {

pc::TextScreen busy_screen() {
  pc::TextScreen s;
  for (int r = 0; r < pc::TextScreen::kRows; ++r)
    for (int c = 0; c < pc::TextScreen::kCols; ++c)
      s.set(r, c, pc::Cell{static_cast<std::uint8_t>(r * 80 + c), static_cast<std::uint8_t>(r * 16 + c)});
  s.set_cursor(12, 40);
  return s;
}

void BM_Rasterize(benchmark::State& state) {
  const pc::TextScreen screen = busy_screen();
  vga::Frame frame;
  pc::VTime now = 0;
  for (auto _ : state) {
    vga::rasterize(screen, now, frame);
    benchmark::DoNotOptimize(frame.rgb.data());
    now += pc::kUnitsPerSecond / 70;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Rasterize)->Unit(benchmark::kMicrosecond);

void BM_Scale(benchmark::State& state) {
  vga::Frame frame;
  vga::rasterize(busy_screen(), 0, frame);
  const int factor = static_cast<int>(state.range(0));
  const bool aspect = state.range(1) != 0;
  vga::Frame out;
  for (auto _ : state) {
    vga::scale(frame, factor, aspect, out);
    benchmark::DoNotOptimize(out.rgb.data());
  }
}
BENCHMARK(BM_Scale)->Args({1, 1})->Args({2, 0})->Args({2, 1})->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
