// SPDX-License-Identifier: GPL-3.0-or-later
// The seventeen AsseMbler effects rendered to 48 kHz on each CPU preset: one benchmark per
// routine and preset, and one for all seventeen one after the other. virtual_s is the
// virtual length (it follows the preset for every effect but "Ringing", which counts clock
// ticks); x_realtime is seconds of virtual time made per second of CPU time.
#include <benchmark/benchmark.h>

#include <span>
#include <string>

#include "program/effects/assembler.h"
#include "session/render.h"

namespace {

void report(benchmark::State& state, pc::VTime length) {
  const double seconds = pc::to_seconds(length);
  state.counters["virtual_s"] = seconds;
  state.counters["x_realtime"] =
      benchmark::Counter(seconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void render(benchmark::State& state, std::span<const effects::Item> items, const pc::CpuPreset& cpu) {
  struct Counting final : dsp::SampleSink {
    std::size_t samples_made = 0;
    void write(std::span<const float> samples) override {
      benchmark::DoNotOptimize(samples.data());
      samples_made += samples.size();
    }
  } output;
  pc::VTime length = 0;
  for (auto _ : state) {
    length = 0;
    for (const effects::Item& item : items)
      length += session::render_routine(item.routine, output, cpu).length;
    benchmark::DoNotOptimize(output.samples_made);
  }
  report(state, length);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  const std::span<const effects::Item> items = effects::assembler_items();
  for (const pc::CpuPreset& cpu : pc::cpu_presets()) {
    const std::string preset(cpu.name);
    for (std::size_t i = 0; i < items.size(); ++i) {
      benchmark::RegisterBenchmark(
          ("BM_Assembler/" + preset + "/" + items[i].routine_name).c_str(),
          [&cpu, one = items.subspan(i, 1)](benchmark::State& state) { render(state, one, cpu); })
          ->Unit(benchmark::kMillisecond)
          ->MeasureProcessCPUTime();
    }
    benchmark::RegisterBenchmark(("BM_Assembler/" + preset + "/all").c_str(),
                                 [&cpu, items](benchmark::State& state) { render(state, items, cpu); })
        ->Unit(benchmark::kMillisecond)
        ->MeasureProcessCPUTime();
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
}
