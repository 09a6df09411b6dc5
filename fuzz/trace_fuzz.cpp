// SPDX-License-Identifier: GPL-3.0-or-later
// The trace reader on any text. A trace it rejects is rejected with a TraceFormatError of one
// line naming the line; one it takes has a single end event, last, times that never go back
// and operands in range, reads back the same after the trace writer in either form (the
// values of reads in repeats aside), and (when short) replays through the machine and the
// synthesis to as many finite samples as it lasts: the same samples read a step at a time
// (repeats run as blocks with their copies' values) as an event at a time, and the same from
// the writer's repeats.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "pc/trace_reader.h"
#include "pc/trace_writer.h"
#include "pc/vtime.h"
#include "session/render.h"

namespace {

// Past this many events a trace is read no further and checked no more: a repeat line costs
// the reader little whatever its count, but every copy costs the checks below.
constexpr std::uint64_t kMostEvents = 100'000;

[[noreturn]] void broken(const std::string& what, const std::string& text) {
  std::fprintf(stderr, "trace reader: %s\n--- trace ---\n%s\n---\n", what.c_str(), text.c_str());
  std::abort();
}

bool same(const pc::TraceEvent& a, const pc::TraceEvent& b, bool reads_too) {
  const bool names = a.type != pc::TraceEvent::Type::mark || std::string(a.name) == b.name;
  const bool values = a.value == b.value || (!reads_too && a.type == pc::TraceEvent::Type::in);
  return a.time == b.time && a.type == b.type && a.by_bios == b.by_bios && a.port == b.port && values &&
         names;
}

std::string written(const pc::ParsedTrace& t, pc::TraceWriter::Form form) {
  std::ostringstream text;
  pc::TraceWriter writer(text, form);
  for (const pc::TraceEvent& e : t.events) writer.record(e);
  return std::move(text).str();
}

pc::ParsedTrace read_back(const std::string& again, const std::string& text) {
  std::istringstream in(again);
  try {
    return pc::read_trace(in);
  } catch (const pc::TraceFormatError& e) {
    broken(std::string("the written trace does not read back: ") + e.what() + "\n" + again, text);
  }
}

struct Checking final : dsp::SampleSink {
  const std::string& text;
  std::vector<float> samples;
  explicit Checking(const std::string& t) : text(t) {}
  void write(std::span<const float> s) override {
    for (float v : s)
      if (!std::isfinite(v)) broken("a sample that is not a number", text);
    samples.insert(samples.end(), s.begin(), s.end());
  }
};

std::vector<float> samples(const pc::ParsedTrace& t, const std::string& text) {
  Checking checking(text);
  session::render_trace(t, checking);
  return std::move(checking.samples);
}

// As replay reads it: a step at a time.
std::vector<float> streamed(const std::string& trace, const std::string& text) {
  Checking checking(text);
  std::istringstream in(trace);
  pc::TraceReader reader(in);
  session::render_trace(reader, checking);
  return std::move(checking.samples);
}

void check(const pc::ParsedTrace& t, const std::string& text) {
  using T = pc::TraceEvent::Type;
  if (t.events.empty() || t.events.back().type != T::end) broken("no end event last", text);
  for (std::size_t i = 0; i < t.events.size(); ++i) {
    const pc::TraceEvent& e = t.events[i];
    if (i + 1 < t.events.size() && e.type == T::end) broken("an end event before the last", text);
    if (i > 0 && e.time < t.events[i - 1].time) broken("time goes back at event " + std::to_string(i), text);
    if ((e.type == T::out || e.type == T::in) && e.value > 0xFF) broken("a byte over 255", text);
    if (e.type == T::spin && (e.value < 1 || e.value > 65536)) broken("a count outside 1-65536", text);
    if (e.type == T::bios && (e.port > 0xFF || e.value > 0xFF))
      broken("an interrupt or function over 255", text);
    if (e.type == T::mark && !e.name) broken("a mark without a name", text);
  }

  const pc::ParsedTrace every_line = read_back(written(t, pc::TraceWriter::Form::every_line), text);
  const pc::ParsedTrace repeats = read_back(written(t, pc::TraceWriter::Form::repeats), text);
  for (const auto* again : {&every_line, &repeats}) {
    if (again->events.size() != t.events.size()) broken("the written trace has other events", text);
    for (std::size_t i = 0; i < t.events.size(); ++i)
      if (!same(t.events[i], again->events[i], again == &every_line))
        broken("event " + std::to_string(i) + " reads back otherwise", text);
  }

  const pc::VTime end = t.events.back().time;
  if (end > pc::from_ms(50) || t.events.size() > 4096) return;
  const std::vector<float> sound = samples(t, text);
  const std::uint64_t due = end / pc::kUnitsPerSample48k;
  if (sound.size() + 1 < due || sound.size() > due + 1)
    broken(std::to_string(sound.size()) + " samples for " + std::to_string(due) + " samples' time", text);
  if (streamed(text, text) != sound) broken("the steps replay to other samples than the events", text);
  if (samples(repeats, text) != sound) broken("the writer's repeats replay to other samples", text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::uint64_t events = 0;
  try {
    std::istringstream in(text);
    pc::TraceReader reader(in);
    // A repeat under a clock other than the machine's comes a copy at a time, so one line can
    // stand for more steps than a run has time for: reading stops once the trace is past
    // checking.
    for (pc::TraceStep step; events <= kMostEvents && reader.next(step);)
      events += std::min<std::uint64_t>(step.copies, kMostEvents + 1) * step.block.size();
  } catch (const pc::TraceFormatError& e) {
    const std::string what = e.what();
    if (what.rfind("line ", 0) != 0) broken("the error names no line: " + what, text);
    for (unsigned char c : what)
      if (c < 0x20 || c > 0x7E) broken("the error holds a byte a terminal would act on: " + what, text);
    return 0;
  }
  if (events > kMostEvents) return 0;
  std::istringstream in(text);
  pc::ParsedTrace trace;
  try {
    trace = pc::read_trace(in);
  } catch (const pc::TraceFormatError& e) {
    broken(std::string("the steps took a trace the events refuse: ") + e.what(), text);
  }
  if (trace.events.size() != events) broken("the steps and the events count otherwise", text);
  check(trace, text);
  return 0;
}
