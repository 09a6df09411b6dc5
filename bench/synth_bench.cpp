// SPDX-License-Identifier: GPL-3.0-or-later
// Synthesis speed of steady tones, as a multiple of real time (the x_realtime counter: seconds
// of audio made per second of CPU time).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "dsp/format.h"
#include "dsp/speaker_synth.h"
#include "pc/vtime.h"
#include "support/square_wave.h"

namespace {

using testing_support::square_edges;

// Feeds the tone in 5 ms slices, as the machine's sync points do.
void BM_Tone(benchmark::State& state) {
  constexpr unsigned kSeconds = 4;
  constexpr std::uint64_t kSlice = dsp::kUnitsPerSecond / 200;
  const auto edges = square_edges(static_cast<unsigned>(state.range(0)), 0, kSeconds * pc::kPitHz);
  std::vector<float> out;
  out.reserve(kSeconds * dsp::kSampleRate + 1024);
  for (auto _ : state) {
    out.clear();
    dsp::SpeakerSynth synth;
    std::size_t next = 0;
    for (std::uint64_t until = kSlice; until <= kSeconds * dsp::kUnitsPerSecond; until += kSlice) {
      std::size_t last = next;
      while (last < edges.size() && edges[last] <= until) ++last;
      synth.add_edges(std::span(edges).subspan(next, last - next));
      synth.render_until(until, out);
      next = last;
    }
    synth.finish(kSeconds * dsp::kUnitsPerSecond, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["x_realtime"] = benchmark::Counter(
      static_cast<double>(kSeconds) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["edges_per_s"] =
      benchmark::Counter(static_cast<double>(edges.size()) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Tone)->Arg(1193)->Arg(400)->Arg(150)->Arg(50)->Arg(18)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
