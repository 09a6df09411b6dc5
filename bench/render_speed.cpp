// SPDX-License-Identifier: GPL-3.0-or-later
// `render --all` against real time on one core and on all cores, WAV and FLAC, with the time
// split into its stages: the start of a process, emulation, synthesis, the loudspeaker,
// conversion to 16 bits, file writing; and the same for fx_expire, the longest render. The
// FLAC encoder is timed alone too, over the samples of every routine held in memory.
// The stages and the one-core processes run pinned to one core, the all-core processes on
// every core the bench may use; each figure is the best of several runs (the median
// too for whole processes), so that other load on the machine shows as little as it can.
//
//   render_speed [runs]
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "desktop/file_sink.h"
#include "dsp/flac_encoder.h"
#include "dsp/format.h"
#include "dsp/pcm16.h"
#include "dsp/speaker_model.h"
#include "dsp/speaker_synth.h"
#include "pc/machine.h"
#include "program/effects/catalogue.h"
#include "program/shell/program.h"
#include "session/keyless_host.h"
#include "session/render.h"
#include "session/session.h"
#include "support/vornaby_binary.h"
#include "whole_process.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Routine {
  effects::Routine run;
  std::string name;
};

// One per routine name, as `render --all` makes them.
std::vector<Routine> catalogue_routines() {
  std::vector<Routine> routines;
  for (const effects::Item* item : effects::routine_items())
    routines.push_back({item->routine, item->routine_name});
  return routines;
}

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct Figures {
  double best = 0;
  double median = 0;
};

// `prepare` runs before each run, outside its time.
Figures best_of(
    int runs, const std::function<void()>& work, const std::function<void()>& prepare = [] {}) {
  std::vector<double> ms;
  for (int i = 0; i < runs; ++i) {
    prepare();
    const auto start = Clock::now();
    work();
    ms.push_back(ms_since(start));
  }
  std::sort(ms.begin(), ms.end());
  return {ms.front(), ms[ms.size() / 2]};
}

// Emulation alone: the routine runs and its edges are dropped at every sync.
void emulate(const Routine& r) {
  session::Session session;
  shell::start_up();
  pc::Machine& machine = session.machine();
  session::KeylessHost host([&machine] { machine.edges_until(machine.now()).clear(); });
  session.attach(host);
  session.run(r.run);
}

// The default loudspeaker, as render uses it; ideal leaves the stage out.
dsp::SpeakerModel g_speaker = dsp::SpeakerModel::cone;

// A routine's speaker edges as its sound takes them: the edges up to each sync, and its time.
struct Recording {
  pc::VTime origin = 0;
  bool level = false;
  std::vector<std::vector<pc::VTime>> edges;
  std::vector<pc::VTime> until;  // the last one ends the stream
  std::vector<float> synthesized;
};

Recording record(const Routine& r) {
  session::Session session;
  shell::start_up();
  pc::Machine& machine = session.machine();
  Recording rec{machine.now(), machine.speaker_level(), {}, {}, {}};
  machine.clear_edges();
  auto take = [&] {
    std::vector<pc::VTime>& edges = machine.edges_until(machine.now());
    rec.edges.push_back(edges);
    rec.until.push_back(machine.now());
    edges.clear();
  };
  session::KeylessHost host(take);
  session.attach(host);
  session.run(r.run);
  take();
  return rec;
}

// Synthesis alone, from the recorded edges, in the form the loudspeaker takes.
void synthesize_recorded(Recording& rec, dsp::SpeakerModel speaker) {
  const bool level = dsp::SpeakerStage(speaker).takes_level();
  dsp::SpeakerSynth synth(rec.origin, rec.level,
                          level ? dsp::SpeakerSynth::Output::level : dsp::SpeakerSynth::Output::high_passed);
  rec.synthesized.clear();
  for (std::size_t i = 0; i < rec.edges.size(); ++i) {
    synth.add_edges(rec.edges[i]);
    if (i + 1 < rec.edges.size())
      synth.render_until(rec.until[i], rec.synthesized);
    else
      synth.finish(rec.until[i], rec.synthesized);
  }
}

// The loudspeaker alone, on what synthesize_recorded made.
void hear_recorded(const Recording& rec, std::vector<float>& heard) {
  dsp::SpeakerStage stage(g_speaker);
  if (stage.takes_level()) stage.start_at(rec.level ? static_cast<float>(dsp::SpeakerSynth::kGain) : 0.0f);
  heard.clear();
  stage.process(rec.synthesized, heard);
  stage.finish(heard);
}

struct Counting final : dsp::SampleSink {
  std::uint64_t samples = 0;
  void write(std::span<const float> s) override { samples += s.size(); }
};

struct Converting final : dsp::SampleSink {
  std::vector<std::int16_t> pcm;
  void write(std::span<const float> s) override {
    if (pcm.size() < s.size()) pcm.resize(s.size());
    dsp::to_pcm16(s.data(), s.size(), pcm.data());
  }
};

std::uint64_t synthesize(const Routine& r, dsp::SpeakerModel speaker) {
  Counting counting;
  session::render_routine(r.run, counting, pc::default_cpu(), {.speaker = speaker});
  return counting.samples;
}

void convert(const Routine& r) {
  Converting converting;
  session::render_routine(r.run, converting, pc::default_cpu(), {.speaker = g_speaker});
}

// Every routine's 16-bit samples, as FileSink hands them to the encoder.
std::vector<std::vector<std::int16_t>> pcm_of(const std::vector<Routine>& routines) {
  std::vector<std::vector<std::int16_t>> all;
  for (const Routine& r : routines) {
    const std::vector<float> f = session::render_routine(r.run, pc::default_cpu(), {.speaker = g_speaker});
    all.emplace_back(f.size());
    dsp::to_pcm16(f.data(), f.size(), all.back().data());
  }
  return all;
}

// The encoder alone, in calls of FileSink's size; returns the stream's bytes.
std::size_t encode_flac(const std::vector<std::vector<std::int16_t>>& all) {
  std::size_t bytes = 0;
  for (const std::vector<std::int16_t>& pcm : all) {
    dsp::FlacEncoder encoder;
    const std::span<const std::int16_t> samples(pcm);
    for (std::size_t at = 0; at < samples.size(); at += 16 * dsp::FlacEncoder::kBlockSamples)
      bytes += encoder
                   .encode(samples.subspan(
                       at, std::min(16 * dsp::FlacEncoder::kBlockSamples, samples.size() - at)))
                   .size();
    bytes += dsp::FlacEncoder::kHeaderBytes;
  }
  return bytes;
}

void write_file(const Routine& r, const fs::path& dir, const char* extension) {
  desktop::FileSink sink((dir / (r.name + extension)).string());
  session::render_routine(r.run, sink, pc::default_cpu(), {.speaker = g_speaker});
  sink.close();
}

// Each stage's time for `routines`, one after another on this thread; a stage's figure is
// the best of its runs less the best of the stage before it.
struct Stages {
  Figures emulation, synthesis, ideal_synthesis, speaker, heard, conversion, wav, flac;
};

Stages time_stages(const std::vector<Routine>& routines, const fs::path& dir, int runs) {
  auto all = [&](auto stage) {
    return [&routines, stage] {
      for (const Routine& r : routines) stage(r);
    };
  };
  Stages s;
  s.emulation = best_of(runs, all(emulate));
  // Synthesis and the loudspeaker apart, on the routines' recorded edges.
  std::vector<Recording> recordings;
  for (const Routine& r : routines) recordings.push_back(record(r));
  auto each = [&recordings](auto stage) {
    return [&recordings, stage] {
      for (Recording& rec : recordings) stage(rec);
    };
  };
  s.ideal_synthesis =
      best_of(runs, each([](Recording& rec) { synthesize_recorded(rec, dsp::SpeakerModel::ideal); }));
  s.synthesis = best_of(runs, each([](Recording& rec) { synthesize_recorded(rec, g_speaker); }));
  std::vector<float> heard;
  s.speaker = best_of(runs, each([&heard](Recording& rec) { hear_recorded(rec, heard); }));
  s.heard = best_of(runs, all([](const Routine& r) { synthesize(r, g_speaker); }));
  s.conversion = best_of(runs, all(convert));
  s.wav = best_of(runs, all([&dir](const Routine& r) { write_file(r, dir, ".wav"); }));
  s.flac = best_of(runs, all([&dir](const Routine& r) { write_file(r, dir, ".flac"); }));
  return s;
}

void print_stages(const char* what, const Stages& s) {
  std::printf(
      "%s, ms: emulation %.1f, synthesis %.1f (high-passed for ideal: %.1f), cone speaker %.1f, conversion "
      "%.1f, writing WAV %.1f (all %.1f), FLAC encoding and writing %.1f (all %.1f)\n",
      what, s.emulation.best, s.synthesis.best, s.ideal_synthesis.best, s.speaker.best,
      s.conversion.best - s.heard.best, s.wav.best - s.conversion.best, s.wav.best,
      s.flac.best - s.conversion.best, s.flac.best);
}

void print_process(const char* what, const Figures& f, double audio_s) {
  std::printf("%s best %.1f ms (%.0fx real time), median %.1f ms (%.0fx)\n", what, f.best,
              audio_s * 1000 / f.best, f.median, audio_s * 1000 / f.median);
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
  // One core: the first this process may use; children inherit it until the all-core runs.
  cpu_set_t allowed;
  sched_getaffinity(0, sizeof allowed, &allowed);
  const int cores = CPU_COUNT(&allowed);
  int core = 0;
  while (!CPU_ISSET(core, &allowed)) ++core;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(core, &one);
  sched_setaffinity(0, sizeof one, &one);

  const std::vector<Routine> routines = catalogue_routines();
  // The longest render bounds the wall time on many cores.
  std::vector<Routine> longest;
  for (const Routine& r : routines)
    if (r.name == "fx_expire") longest.push_back(r);
  const fs::path dir = fs::temp_directory_path() / ("vornaby-render-speed-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string binary = testing_support::vornaby_binary();
  const std::string out = (dir / "p").string();

  // What the files hold: the loudspeaker's decay after each routine included.
  std::uint64_t samples = 0;
  for (const Routine& r : routines) samples += synthesize(r, g_speaker);
  const double audio_s = static_cast<double>(samples) / dsp::kSampleRate;

  const Stages stages = time_stages(routines, dir, runs);
  const std::vector<std::vector<std::int16_t>> pcm = pcm_of(routines);
  std::size_t flac_bytes = 0;
  const Figures encoder = best_of(3 * runs, [&] { flac_bytes = encode_flac(pcm); });
  const Stages expire = time_stages(longest, dir, runs);
  const Figures start = best_of(3 * runs, [&] { run_whole_process({binary, "--version"}, "render_speed"); });
  // Each render into a folder of its own, the last one's removed first, untimed: writing
  // over files makes the filesystem free the old ones inside the timed run.
  auto render = [&](std::vector<std::string> args) {
    return best_of(
        runs, [&] { run_whole_process(args, "render_speed"); },
        [&] {
          fs::remove_all(out);
          fs::remove(out + ".wav");
        });
  };
  const std::vector<std::string> wav_args{binary, "render", "--all", "-o", out};
  const std::vector<std::string> flac_args{binary, "render", "--all", "--format", "flac", "-o", out};
  const Figures wav_one = render(wav_args);
  const Figures flac_one = render(flac_args);
  sched_setaffinity(0, sizeof allowed, &allowed);
  const Figures wav_all = render(wav_args);
  const Figures flac_all = render(flac_args);
  const Figures expire_all = render({binary, "render", "fx_expire", "-o", out + ".wav"});
  fs::remove_all(dir);

  std::printf(
      "render --all (cone speaker): %zu routines, %.2f s of audio, best of %d (median for processes)\n",
      routines.size(), audio_s, runs);
  std::printf("start of a process (--version): %.1f ms\n", start.best);
  print_stages("one core, all routines", stages);
  print_stages("one core, fx_expire alone", expire);
  std::printf("FLAC encoder alone, one core: %.1f ms, %.2f ns a sample, %.2f MB (%.1f bits a sample)\n",
              encoder.best, encoder.best * 1e6 / static_cast<double>(samples),
              static_cast<double>(flac_bytes) / 1e6,
              8.0 * static_cast<double>(flac_bytes) / static_cast<double>(samples));
  std::printf("in process, one core: WAV %.1f ms (%.0fx real time), FLAC %.1f ms (%.0fx)\n", stages.wav.best,
              audio_s * 1000 / stages.wav.best, stages.flac.best, audio_s * 1000 / stages.flac.best);
  std::printf("whole process, one core (cpu %d):\n", core);
  print_process("  WAV: ", wav_one, audio_s);
  print_process("  FLAC:", flac_one, audio_s);
  std::printf("whole process, all %d cores:\n", cores);
  print_process("  WAV: ", wav_all, audio_s);
  print_process("  FLAC:", flac_all, audio_s);
  std::printf("  render fx_expire alone: best %.1f ms, median %.1f ms\n", expire_all.best, expire_all.median);
  const double goal_all = std::min(20000.0, 2500.0 * cores);
  std::printf(
      "goals, whole process, best: one core %.0fx of 4000x; all %d cores %.0fx of %.0fx; FLAC on one core "
      "%.0f%% of the WAV figure, of 50%%\n",
      audio_s * 1000 / wav_one.best, cores, audio_s * 1000 / wav_all.best, goal_all,
      100 * wav_one.best / flac_one.best);
  return 0;
}
