// SPDX-License-Identifier: GPL-3.0-or-later
// Cost of the emulated PC itself: port accesses, timer readings and the millisecond wait.
#include <benchmark/benchmark.h>

#include "pc/machine.h"
#include "pc/platform.h"
#include "pc/trace.h"
#include "program/tones/tone.h"

namespace {

void BM_PortAccess(benchmark::State& state) {
  pc::Machine m;
  for (auto _ : state) {
    m.out(0x42, 0x10);
    benchmark::DoNotOptimize(m.in(0x61));
  }
  state.SetItemsProcessed(2 * state.iterations());
}
BENCHMARK(BM_PortAccess);

// One read_timer0: latch, two reads, interrupt flag saved and restored.
void BM_TimerReading(benchmark::State& state) {
  pc::Machine m;
  pc::Bind bind(m);
  for (auto _ : state) benchmark::DoNotOptimize(tones::read_timer0());
  state.SetItemsProcessed(state.iterations());
  state.counters["readings_per_virtual_s"] =
      static_cast<double>(state.iterations()) / pc::to_seconds(m.now());
}
BENCHMARK(BM_TimerReading);

// One virtual second of wait_ms, so the time per iteration is host time per virtual second:
// polled reading by reading (0), the same under a trace summary (1), or fast-forwarded (2).
void BM_WaitOneSecond(benchmark::State& state) {
  const auto mode = state.range(0);
  pc::Machine m;
  pc::Bind bind(m);
  pc::SummaryCounter counter;
  m.set_fast_forward(mode == 2);
  if (mode == 1) m.set_trace(&counter);
  tones::start_program();
  tones::calibrate_wait();
  for (auto _ : state) tones::wait_ms(1000);
  const char* labels[] = {"every reading", "every reading, traced", "fast-forwarded"};
  state.SetLabel(labels[mode]);
}
BENCHMARK(BM_WaitOneSecond)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
