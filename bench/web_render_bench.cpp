// SPDX-License-Identifier: GPL-3.0-or-later
// Prints how long rendering a few effects takes, with the machine's idle-loop fast-forward
// on (as the page renders) and off (every polling iteration run). Built natively, and by the
// web build with and without ASYNCIFY (run those with node), to show what the
// instrumentation costs.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "dsp/sample_sink.h"
#include "program/effects/names.h"
#include "program/shell/program.h"
#include "session/keyless_host.h"
#include "session/session.h"

namespace {

struct CountingSink final : dsp::SampleSink {
  void write(std::span<const float> s) override { samples += s.size(); }
  std::uint64_t samples = 0;
};

std::uint64_t render(effects::Routine routine, bool fast_forward) {
  session::Session session;
  session.machine().set_fast_forward(fast_forward);
  shell::start_up();
  CountingSink sink;
  session.sound_to(sink);
  session::KeylessHost host([] {});
  session.attach(host);
  session.run(routine);
  return sink.samples;
}

}  // namespace

int main() {
  constexpr int kRuns = 21;
  for (const bool fast_forward : {true, false})
    for (const char* name : {"swanson", "arcade1", "ringing"}) {
      const effects::Item* item = effects::find_item(name);
      if (!item) return 1;
      std::vector<double> ms;
      std::uint64_t samples = 0;
      for (int run = 0; run < kRuns; ++run) {
        const auto start = std::chrono::steady_clock::now();
        samples = render(item->routine, fast_forward);
        ms.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
      }
      std::nth_element(ms.begin(), ms.begin() + kRuns / 2, ms.end());
      const double median_ms = ms[kRuns / 2];
      std::printf("%-8s fast-forward %-3s %7llu samples  median %8.2f ms  (%6.0f x real time)\n", name,
                  fast_forward ? "on" : "off", static_cast<unsigned long long>(samples), median_ms,
                  static_cast<double>(samples) / 48.0 / median_ms);
    }
  return 0;
}
