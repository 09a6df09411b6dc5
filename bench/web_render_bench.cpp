// SPDX-License-Identifier: GPL-3.0-or-later
// Prints how long rendering a few effects takes, with the machine's idle-loop fast-forward
// on (as the page renders) and off (every polling iteration run). Built natively, and by the
// web build with and without ASYNCIFY (run those with node), to show what the
// instrumentation costs. With --catalogue, every routine as the page's catalogue renders it
// (the cone speaker), or those named after it: its median time (after one render of each)
// and a hash of its 16-bit samples, to compare the builds' speed and bits.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <span>
#include <vector>

#include "dsp/pcm16.h"
#include "dsp/sample_sink.h"
#include "program/effects/catalogue.h"
#include "program/effects/names.h"
#include "program/shell/program.h"
#include "session/keyless_host.h"
#include "session/render.h"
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

// FNV-1a over the samples as a WAV file holds them.
std::uint64_t pcm16_hash(const std::vector<float>& samples) {
  std::vector<std::int16_t> pcm(samples.size());
  dsp::to_pcm16(samples.data(), samples.size(), pcm.data());
  std::uint64_t h = 0xcbf29ce484222325;
  for (const std::int16_t s : pcm)
    for (const int shift : {0, 8})
      h = (h ^ ((static_cast<std::uint16_t>(s) >> shift) & 0xFF)) * 0x100000001b3;
  return h;
}

int catalogue(std::span<char*> names) {
  constexpr int kRuns = 5;
  std::vector<const effects::Item*> items;
  for (const char* name : names) {
    const effects::Item* item = effects::find_item(name);
    if (!item || !item->routine) {
      std::fprintf(stderr, "no routine is named %s\n", name);
      return 1;
    }
    items.push_back(item);
  }
  if (names.empty()) items = effects::routine_items();
  const auto render = [](const effects::Item* item) {
    return session::render_routine(item->routine, pc::default_cpu(), {.speaker = dsp::SpeakerModel::cone});
  };
  // Each once before the timing: a web engine compiles a module's functions by a quick tier
  // first and by its optimizing one only once they have run for a while.
  for (const effects::Item* item : items) render(item);
  for (const effects::Item* item : items) {
    std::vector<double> ms;
    std::vector<float> samples;
    for (int run = 0; run < kRuns; ++run) {
      const auto start = std::chrono::steady_clock::now();
      samples = render(item);
      ms.push_back(
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::nth_element(ms.begin(), ms.begin() + kRuns / 2, ms.end());
    std::printf("%-14s %8zu samples  median %9.3f ms  hash %016llx\n", item->routine_name, samples.size(),
                ms[kRuns / 2], static_cast<unsigned long long>(pcm16_hash(samples)));
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--catalogue") == 0)
    return catalogue(std::span(argv + 2, static_cast<std::size_t>(argc - 2)));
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
