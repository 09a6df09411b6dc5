// SPDX-License-Identifier: GPL-3.0-or-later
// What the loudspeaker models cost and how loud they are.
//
// Cost: the stage alone on 10 s of steady tones, in ns a sample and ms per second of audio;
// the block step alone, with AVX2 where the processor has it and with the baseline code;
// rendering all 68 effects (what `render --all` does before writing files) and one typical
// effect with and without the default model. Levels: under each model, the loudest effect's
// peak and RMS, the median effect RMS and a steady 1 kHz tone's RMS, in dBFS; and every
// effect's integrated loudness under cone and piezo, with its quartiles, in LUFS.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "dsp/block_filter.h"
#include "dsp/format.h"
#include "dsp/speaker_model.h"
#include "program/effects/catalogue.h"
#include "program/effects/names.h"
#include "session/render.h"
#include "support/loudness.h"
#include "support/quartiles.h"
#include "support/square_wave.h"

namespace {

using Clock = std::chrono::steady_clock;
using testing_support::integrated_lufs;
using testing_support::Quartiles;
using testing_support::quartiles_of;
using testing_support::square_tone;

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

double dbfs(double x) { return 20 * std::log10(x); }

std::vector<float> through(dsp::SpeakerModel model, const std::vector<float>& in) {
  dsp::SpeakerStage stage(model);
  std::vector<float> out;
  out.reserve(in.size() + dsp::SpeakerStage::kMaxTail + 16);
  stage.process(in, out);
  stage.finish(out);
  return out;
}

double peak(const std::vector<float>& s) {
  double p = 0;
  for (float v : s) p = std::max(p, double{std::fabs(v)});
  return p;
}

double rms(const std::vector<float>& s) {
  double sum = 0;
  for (float v : s) sum += double{v} * v;
  return std::sqrt(sum / static_cast<double>(std::max<std::size_t>(s.size(), 1)));
}

struct Effect {
  std::string name;
  std::vector<float> samples;
};

void stage_cost() {
  constexpr unsigned kSeconds = 10;
  constexpr int kRepeats = 20;
  for (unsigned d : {1193u, 18u}) {
    const std::vector<float> in = square_tone(d, kSeconds * 1'000);
    std::vector<float> out;
    out.reserve(in.size() + 4096);
    double best = 1e9;
    for (int r = 0; r < kRepeats; ++r) {
      out.clear();
      const auto start = Clock::now();
      dsp::SpeakerStage stage(dsp::SpeakerModel::cone);
      stage.process(in, out);
      stage.finish(out);
      best = std::min(best, seconds_since(start));
    }
    std::printf("cone on 10 s of divisor %u: %.2f ns a sample, %.4f ms per second of audio\n", d,
                best * 1e9 / static_cast<double>(in.size()), best * 1e3 / kSeconds);
  }
}

// The block step alone, with the instruction set picked at run time and with the baseline.
void block_step_cost() {
  const std::vector<float> in = square_tone(1193, 10'000);
  const std::size_t blocks = in.size() / dsp::BlockFilter::kBlock;
  std::vector<float> out(in.size());
  for (bool baseline : {false, true}) {
    dsp::BlockFilter filter(dsp::biquads_of(dsp::design_of(dsp::SpeakerModel::cone), dsp::kSampleRate));
    if (baseline) filter.use_baseline();
    double best = 1e9;
    for (int r = 0; r < 20; ++r) {
      const auto start = Clock::now();
      filter.run(in.data(), out.data(), blocks);
      best = std::min(best, seconds_since(start));
    }
    std::printf("block step alone, %s code: %.2f ns a sample\n", baseline ? "baseline" : "best",
                best * 1e9 / static_cast<double>(blocks * dsp::BlockFilter::kBlock));
  }
}

std::vector<Effect> render_all(double& seconds) {
  std::vector<Effect> effects;
  const auto start = Clock::now();
  for (const effects::Pulldown& pulldown : effects::catalogue())
    for (const effects::Item& item : pulldown.items)
      if (item.routine) effects.push_back({item.routine_name, session::render_routine(item.routine)});
  seconds = seconds_since(start);
  return effects;
}

void render_cost(const std::vector<Effect>& effects, double render_s) {
  std::size_t samples = 0;
  for (const Effect& e : effects) samples += e.samples.size();
  double best = 1e9;
  for (int r = 0; r < 5; ++r) {
    const auto start = Clock::now();
    for (const Effect& e : effects) {
      const std::vector<float> out = through(dsp::SpeakerModel::cone, e.samples);
      if (out.empty() && !e.samples.empty()) std::printf("?");
    }
    best = std::min(best, seconds_since(start));
  }
  const double audio_s = static_cast<double>(samples) / dsp::kSampleRate;
  std::printf("all %zu effects: %.1f s of audio rendered in %.3f s (%.3f ms per second of audio)\n",
              effects.size(), audio_s, render_s, render_s * 1e3 / audio_s);
  std::printf("cone on them: %.4f s (%.4f ms per second of audio), %.1f %% of the render\n", best,
              best * 1e3 / audio_s, 100 * best / render_s);
}

// One typical tone-timed effect, Expire (12.8 s): its render with and without the stage.
void effect_cost() {
  const effects::Item* item = effects::find_item("expire");
  double render_s = 1e9, stage_s = 1e9;
  std::vector<float> samples;
  for (int r = 0; r < 5; ++r) {
    auto start = Clock::now();
    samples = session::render_routine(item->routine);
    render_s = std::min(render_s, seconds_since(start));
    start = Clock::now();
    const std::vector<float> out = through(dsp::SpeakerModel::cone, samples);
    stage_s = std::min(stage_s, seconds_since(start));
  }
  std::printf("Expire, %.1f s of audio: rendered in %.2f ms, cone %.2f ms more (%.1f %%)\n",
              static_cast<double>(samples.size()) / dsp::kSampleRate, render_s * 1e3, stage_s * 1e3,
              100 * stage_s / render_s);
}

void levels(const std::vector<Effect>& effects) {
  const std::vector<float> one_khz = square_tone(1193, 2'000);
  for (dsp::SpeakerModel model :
       {dsp::SpeakerModel::ideal, dsp::SpeakerModel::cone, dsp::SpeakerModel::piezo}) {
    double loudest = 0, loudest_rms = 0;
    std::string loudest_name;
    std::vector<double> rms_all;
    for (const Effect& e : effects) {
      const std::vector<float> out = through(model, e.samples);
      const double p = peak(out);
      rms_all.push_back(rms(out));
      if (p > loudest) {
        loudest = p;
        loudest_rms = rms_all.back();
        loudest_name = e.name;
      }
    }
    std::sort(rms_all.begin(), rms_all.end());
    const std::vector<float> tone_out = through(model, one_khz);
    const std::vector<float> steady(tone_out.begin() + 24'000, tone_out.begin() + 96'000);
    std::printf(
        "%-5s loudest %s: peak %.2f dBFS, RMS %.2f dBFS; median RMS %.2f dBFS; 1 kHz tone RMS %.2f dBFS\n",
        std::string(dsp::name_of(model)).c_str(), loudest_name.c_str(), dbfs(loudest), dbfs(loudest_rms),
        dbfs(rms_all[rms_all.size() / 2]), dbfs(rms(steady)));
  }
}

// Integrated loudness (ITU-R BS.1770) of every effect as render makes it under cone and
// piezo, and how it spreads over the effects that sound.
void loudness() {
  constexpr dsp::SpeakerModel kModels[] = {dsp::SpeakerModel::cone, dsp::SpeakerModel::piezo};
  std::vector<double> lufs[std::size(kModels)];
  std::printf("%-14s %10s %10s  (LUFS)\n", "effect", "cone", "piezo");
  for (const effects::Pulldown& pulldown : effects::catalogue()) {
    for (const effects::Item& item : pulldown.items) {
      if (!item.routine) continue;
      double figures[std::size(kModels)];
      for (std::size_t m = 0; m < std::size(kModels); ++m)
        figures[m] = integrated_lufs(
            session::render_routine(item.routine, pc::default_cpu(), {.speaker = kModels[m]}));
      std::printf("%-14s %10.2f %10.2f\n", item.routine_name, figures[0], figures[1]);
      if (std::isinf(figures[0])) continue;  // plays nothing
      for (std::size_t m = 0; m < std::size(kModels); ++m) lufs[m].push_back(figures[m]);
    }
  }
  for (std::size_t m = 0; m < std::size(kModels); ++m) {
    const Quartiles q = quartiles_of(lufs[m]);
    std::printf(
        "%-5s over %zu effects: min %.2f, Q1 %.2f, median %.2f, Q3 %.2f, max %.2f LUFS; IQR %.2f LU\n",
        std::string(dsp::name_of(kModels[m])).c_str(), lufs[m].size(), q.min, q.q1, q.median, q.q3, q.max,
        q.interquartile());
  }
}

// How evenly loud the catalogue could be through a radiator held by its stiffness below a
// corner (second order, Q 0.7, no resonant lift at all) with the piezo's drive low-pass:
// the interquartile range of the effects' loudness against the corner.
void spread_against_corner(const std::vector<Effect>& effects) {
  using Kind = dsp::Section::Kind;
  for (double corner_hz : {250.0, 500.0, 700.0, 1'000.0, 2'000.0, 3'500.0}) {
    const dsp::Section sections[] = {{Kind::high_pass2, corner_hz, 0.7}, {Kind::low_pass1, 5'300}};
    const dsp::BlockFilter unit(dsp::biquads_of(sections, dsp::kSampleRate));
    std::vector<double> lufs;
    for (const Effect& e : effects) {
      dsp::BlockFilter filter = unit;
      const std::size_t blocks = e.samples.size() / dsp::BlockFilter::kBlock;
      std::vector<float> out(blocks * dsp::BlockFilter::kBlock);
      filter.run(e.samples.data(), out.data(), blocks);
      const double l = integrated_lufs(out);
      if (!std::isinf(l)) lufs.push_back(l);
    }
    std::printf("stiffness below %.0f Hz: IQR %.2f LU over %zu effects\n", corner_hz,
                quartiles_of(lufs).interquartile(), lufs.size());
  }
}

}  // namespace

int main() {
  stage_cost();
  block_step_cost();
  double render_s = 0;
  render_all(render_s);  // warms up
  const std::vector<Effect> effects = render_all(render_s);
  render_cost(effects, render_s);
  effect_cost();
  levels(effects);
  loudness();
  spread_against_corner(effects);
}
