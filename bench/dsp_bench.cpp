// SPDX-License-Identifier: GPL-3.0-or-later
// Times the sound's hot loops one at a time on steady tones, best of many runs: the
// band-limited steps of the edges, the synthesis of the level, the speaker stage's block step
// and the whole stage under the cone (in one call, and a sync's 5 ms a call as a render
// makes them), and the conversion to 16 bits. Built natively and by
// the web build (run it with node), so that the two can be set side by side, loop by loop.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <span>
#include <vector>

#include "dsp/block_filter.h"
#include "dsp/format.h"
#include "dsp/pcm16.h"
#include "dsp/speaker_model.h"
#include "dsp/speaker_synth.h"
#include "pc/vtime.h"
#include "support/square_wave.h"

namespace {

using Clock = std::chrono::steady_clock;
using testing_support::square_edges;
using testing_support::square_tone;

constexpr int kRuns = 15;
constexpr std::uint64_t kSeconds = 2;

// Prints the best of kRuns of `work` in nanoseconds per one of its `count` items, `what` an
// item is, under `name`.
template <class Work>
void print_best(const char* name, std::size_t count, const char* what, Work work) {
  double best = 1e300;
  for (int run = 0; run < kRuns; ++run) {
    const auto start = Clock::now();
    work();
    best = std::min(best, std::chrono::duration<double, std::nano>(Clock::now() - start).count());
  }
  std::printf("%-18s %8.3f ns %s\n", name, best / static_cast<double>(count), what);
}

// The steps of a tone's edges alone, in the batches of a render's step threads, and the level
// a loudspeaker model takes, steps included, made in the 5 ms of a sync at a time.
void synthesis(unsigned divisor, std::vector<float>& out) {
  const std::vector<std::uint64_t> edges = square_edges(divisor, 7, kSeconds * pc::kPitHz);
  char name[32];
  std::snprintf(name, sizeof name, "steps/%u", divisor);
  dsp::StepBatch batch;
  print_best(name, edges.size(), "an edge", [&] {
    constexpr std::size_t kBatch = 8'192;
    for (std::size_t i = 0; i < edges.size(); i += kBatch)
      batch.add_edges(0, std::span(edges.data() + i, std::min(kBatch, edges.size() - i)), false);
  });
  std::snprintf(name, sizeof name, "level/%u", divisor);
  print_best(name, kSeconds * dsp::kSampleRate, "a sample", [&] {
    out.clear();
    dsp::SpeakerSynth synth(0, false, dsp::SpeakerSynth::Output::level);
    constexpr std::uint64_t kSync = 5 * pc::kUnitsPerMs;
    std::size_t next = 0;
    for (std::uint64_t until = kSync; until <= kSeconds * dsp::kUnitsPerSecond; until += kSync) {
      const auto last =
          static_cast<std::size_t>(std::upper_bound(edges.begin(), edges.end(), until) - edges.begin());
      synth.add_edges(std::span(edges.data() + next, last - next));
      synth.render_until(until, out);
      next = last;
    }
  });
}

}  // namespace

int main() {
  std::vector<float> level;
  level.reserve(kSeconds * dsp::kSampleRate + 1'024);
  for (const unsigned divisor : {1193u, 150u, 50u, 18u}) synthesis(divisor, level);

  const std::vector<float> tone = square_tone(1193, kSeconds * 1'000);
  const std::size_t blocks = tone.size() / dsp::BlockFilter::kBlock;
  std::vector<float> filtered(tone.size());
  dsp::BlockFilter filter(dsp::biquads_of(dsp::design_of(dsp::SpeakerModel::cone), dsp::kSampleRate));
  print_best("block_step", blocks * dsp::BlockFilter::kBlock, "a sample",
             [&] { filter.run(tone.data(), filtered.data(), blocks); });
  // A sync's 5 ms a call, as a render runs it: each call takes the matrix in again.
  constexpr std::size_t kSync = dsp::kSampleRate / 200;
  constexpr std::size_t kSyncBlocks = kSync / dsp::BlockFilter::kBlock;
  print_best("block_step/5ms", blocks * dsp::BlockFilter::kBlock, "a sample", [&] {
    for (std::size_t b = 0; b < blocks; b += kSyncBlocks)
      filter.run(tone.data() + b * dsp::BlockFilter::kBlock, filtered.data() + b * dsp::BlockFilter::kBlock,
                 std::min(kSyncBlocks, blocks - b));
  });
  std::vector<float> heard;
  heard.reserve(tone.size() + dsp::SpeakerStage::kMaxTail + dsp::BlockFilter::kBlock);
  print_best("cone_stage", tone.size(), "a sample", [&] {
    heard.clear();
    dsp::SpeakerStage stage(dsp::SpeakerModel::cone);
    stage.process(tone, heard);
    stage.finish(heard);
  });
  print_best("cone_stage/5ms", tone.size(), "a sample", [&] {
    heard.clear();
    dsp::SpeakerStage stage(dsp::SpeakerModel::cone);
    for (std::size_t i = 0; i < tone.size(); i += kSync)
      stage.process(std::span(tone).subspan(i, std::min(kSync, tone.size() - i)), heard);
    stage.finish(heard);
  });
  std::vector<std::int16_t> pcm(heard.size());
  print_best("pcm16", heard.size(), "a sample",
             [&] { dsp::to_pcm16(heard.data(), heard.size(), pcm.data()); });

  // A sum of what the runs made, so that no compiler leaves any of the work out.
  double sum = 0;
  for (const float s : level) sum += s;
  for (const float s : filtered) sum += s;
  for (const std::int16_t s : pcm) sum += s;
  std::printf("(sum of the outputs %g)\n", sum);
}
