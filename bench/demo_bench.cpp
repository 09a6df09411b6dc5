// SPDX-License-Identifier: GPL-3.0-or-later
// The demo as a user starts it: the real program on a pseudo-terminal. Start-up to the first
// complete frame (target at most 50 ms), peak memory (target at most 20 MB) and CPU used
// while it waits for a key (target near zero), plus the emulated part of start-up alone.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "frontends/terminal/presenter.h"
#include "pc/machine.h"
#include "pc/platform.h"
#include "program/shell/program.h"
#include "session/session.h"
#include "support/pty_run.h"
#include "support/vornaby_binary.h"

namespace {

using Clock = std::chrono::steady_clock;

// The program as a user starts it, on a pseudo-terminal.
class PtyRun : public testing_support::PtyRun {
 public:
  PtyRun() : testing_support::PtyRun("exec '" + testing_support::vornaby_binary() + "'") {}
};

// The status line is the last row drawn: once it is out, the first frame is complete.
constexpr const char* kLastOfFirstFrame = "press ENTER to play";

// Fork to first frame, one run per iteration; the kill after it is not timed.
void BM_StartupToFirstFrame(benchmark::State& state) {
  for (auto _ : state) {
    const auto t0 = Clock::now();
    PtyRun run;
    const bool shown = run.started() && run.read_until(kLastOfFirstFrame, std::chrono::seconds(5));
    const auto t1 = Clock::now();
    if (!shown) {
      state.SkipWithError("the demo showed no first frame");
      return;
    }
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
  }
}
BENCHMARK(BM_StartupToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// Idle on the main screen for two seconds: CPU time used as a share of one core; then every
// pull-down, Esc twice and the farewell, for the peak memory of the whole run.
void BM_IdleCpuAndPeakMemory(benchmark::State& state) {
  double idle_percent = 0, peak_mb = 0;
  for (auto _ : state) {
    PtyRun run;
    if (!run.started() || !run.read_until(kLastOfFirstFrame, std::chrono::seconds(5))) {
      state.SkipWithError("the demo showed no first frame");
      return;
    }
    run.drain(std::chrono::milliseconds(200));
    const double cpu0 = run.cpu_seconds();
    const auto t0 = Clock::now();
    run.drain(std::chrono::seconds(2));
    const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
    idle_percent = 100.0 * (run.cpu_seconds() - cpu0) / wall;
    for (const char* key :
         {"\r", "\x1b[C", "\x1b[C", "\x1b[C", "\x1b[C", "\x1b[C", "\x1b[C", "\x1b", "\x1b"}) {
      run.type(key);
      run.drain(std::chrono::milliseconds(80));
    }
    const double rss = run.wait_peak_rss(std::chrono::seconds(5));
    if (rss < 0) {
      state.SkipWithError("the demo did not end after Esc, Esc");
      return;
    }
    peak_mb = rss / (1024.0 * 1024.0);
  }
  state.counters["idle_cpu_percent"] = idle_percent;
  state.counters["peak_MB"] = peak_mb;
}
BENCHMARK(BM_IdleCpuAndPeakMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

// The emulated part alone: a fresh machine, the start-up code, the entry routine painting the
// main screen, and the presenter's first full frame of it.
struct FirstFrame {};
class FirstFrameHost final : public pc::Host {
 public:
  void sync(pc::Machine&) override {}
  void wait_for_key(pc::Machine& m) override {
    terminal::Presenter presenter(terminal::ColorMode::xterm256, true);
    bytes = presenter.update(m.screen(), 30, 100).size();
    throw FirstFrame{};
  }
  std::size_t bytes = 0;
};

void BM_EmulatedStartupToFirstFrame(benchmark::State& state) {
  std::size_t bytes = 0;
  for (auto _ : state) {
    session::Session session;
    FirstFrameHost host;
    session.attach(host);
    try {
      session.run(shell::demo);
    } catch (const FirstFrame&) {
    }
    bytes = host.bytes;
  }
  state.counters["frame_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_EmulatedStartupToFirstFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
