// SPDX-License-Identifier: GPL-3.0-or-later
// The 51 effects of the six tone-timed pull-downs rendered to 48 kHz on the default preset, one after the
// other, as a multiple of real time (x_realtime: seconds of virtual time made per second of CPU time);
// virtual_s is their total virtual length.
#include <benchmark/benchmark.h>

#include <span>

#include "program/effects/catalogue.h"
#include "session/render.h"

namespace {

void BM_ToneEffects(benchmark::State& state) {
  struct Summing final : dsp::SampleSink {
    double checksum = 0;
    void write(std::span<const float> samples) override {
      for (const float s : samples) checksum += s;
    }
  } output;
  pc::VTime length = 0;
  int routines = 0;
  for (auto _ : state) {
    length = 0;
    routines = 0;
    for (const effects::Pulldown& pulldown : effects::catalogue()) {
      for (const effects::Item& item : pulldown.items) {
        if (!item.routine || item.timing != effects::Timing::tone ||
            pulldown.title == std::string_view("AsseMbler"))
          continue;
        length += session::render_routine(item.routine, output).length;
        ++routines;
      }
    }
    benchmark::DoNotOptimize(output.checksum);
  }
  const double seconds = pc::to_seconds(length);
  state.counters["routines"] = routines;
  state.counters["virtual_s"] = seconds;
  state.counters["x_realtime"] =
      benchmark::Counter(seconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ToneEffects)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

}  // namespace

BENCHMARK_MAIN();
