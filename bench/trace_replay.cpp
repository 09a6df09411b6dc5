// SPDX-License-Identifier: GPL-3.0-or-later
// Full traces of the catalogue's routines in both text forms: their size, and how fast each
// replays to sound (the reader, the machine and the cone's synthesis, as `vornaby replay`
// does, without the file) on one core, in times real time, best of several runs. The
// reading alone (a repeat as one step) is timed apart. Prints one line per routine, the ten
// that replay slowest in today's form, and the totals with the slowest.
//
//   trace_replay [runs [NAME...]]     (default 3 runs, every routine)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "dsp/sample_sink.h"
#include "pc/trace_reader.h"
#include "pc/trace_writer.h"
#include "program/effects/catalogue.h"
#include "program/effects/names.h"
#include "program/shell/program.h"
#include "session/render.h"
#include "session/session.h"
#include "session/traced.h"

namespace {

std::string full_trace(effects::Routine routine, pc::TraceWriter::Form form) {
  std::ostringstream text;
  session::Session session;
  shell::start_up();
  pc::TraceWriter writer(text, form);
  session::run_traced(session.machine(), routine, writer);
  return std::move(text).str();
}

struct Discard final : dsp::SampleSink {
  void write(std::span<const float>) override {}
};

template <class Work>
double best_seconds(int runs, Work&& work) {
  double best = 1e30;
  for (int i = 0; i < runs; ++i) {
    const auto start = std::chrono::steady_clock::now();
    work();
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  return best;
}

double replay_seconds(const std::string& text, int runs) {
  return best_seconds(runs, [&text] {
    std::istringstream in(text);
    pc::TraceReader reader(in);
    Discard sink;
    session::render_trace(reader, sink, {.speaker = dsp::SpeakerModel::cone});
  });
}

double read_seconds(const std::string& text, int runs) {
  return best_seconds(runs, [&text] {
    std::istringstream in(text);
    pc::TraceReader reader(in);
    for (pc::TraceStep step; reader.next(step);) {
    }
  });
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  std::vector<const effects::Item*> items;
  for (int i = 2; i < argc; ++i) {
    const effects::Item* item = effects::find_item(argv[i]);
    if (!item || !item->routine) {
      std::fprintf(stderr, "trace_replay: no routine is named %s\n", argv[i]);
      return 2;
    }
    items.push_back(item);
  }
  if (items.empty()) items = effects::routine_items();

  std::printf("%-14s %9s | %12s %9s | %11s %9s %9s\n", "routine", "sound s", "every line B", "replay x",
              "repeats B", "replay x", "read x");
  struct Row {
    const char* name;
    double sound;
    std::size_t bytes;
    double times;
  };
  std::vector<Row> rows;
  double sound = 0, old_seconds = 0, new_seconds = 0;
  std::size_t old_bytes = 0, new_bytes = 0;
  for (const effects::Item* item : items) {
    const std::string every_line = full_trace(item->routine, pc::TraceWriter::Form::every_line);
    const std::string repeats = full_trace(item->routine, pc::TraceWriter::Form::repeats);
    std::istringstream in(repeats);
    const pc::ParsedTrace parsed = pc::read_trace(in);
    const double length = pc::to_seconds(parsed.events.back().time);
    const double old_s = replay_seconds(every_line, runs);
    const double new_s = replay_seconds(repeats, runs);
    const double read_s = read_seconds(repeats, runs);
    std::printf("%-14s %9.3f | %12zu %9.0f | %11zu %9.0f %9.0f\n", item->routine_name, length,
                every_line.size(), length / old_s, repeats.size(), length / new_s, length / read_s);
    sound += length;
    old_seconds += old_s;
    new_seconds += new_s;
    old_bytes += every_line.size();
    new_bytes += repeats.size();
    if (length > 0) rows.push_back({item->routine_name, length, repeats.size(), length / new_s});
  }
  std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.times < b.times; });
  std::printf("slowest with repeats:");
  for (std::size_t i = 0; i < std::min<std::size_t>(10, rows.size()); ++i)
    std::printf("%s %s %.0f x (%.0f kB)", i == 0 ? "" : ",", rows[i].name, rows[i].times,
                static_cast<double>(rows[i].bytes) / 1e3);
  std::printf("\n");
  std::printf(
      "all %zu: %.1f s of sound; every line %.1f MB, %.0f x real time; repeats %.2f MB, %.0f x; "
      "slowest %s at %.0f x\n",
      items.size(), sound, static_cast<double>(old_bytes) / 1e6, sound / old_seconds,
      static_cast<double>(new_bytes) / 1e6, sound / new_seconds, rows.empty() ? "-" : rows.front().name,
      rows.empty() ? 0.0 : rows.front().times);
  return 0;
}
