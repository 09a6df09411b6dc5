// SPDX-License-Identifier: GPL-3.0-or-later
// What paces a routine, and its length, from a silent run.
#include "session/pacing.h"

#include <string_view>

#include "pc/trace.h"
#include "program/shell/program.h"
#include "session/session.h"
#include "session/traced.h"

namespace session {

namespace {

constexpr std::uint16_t kClockInterrupt = 0x1A;

bool speaker_port(std::uint16_t port) { return port == 0x42 || port == 0x43 || port == 0x61; }

class PacingProbe final : public pc::TraceSink {
 public:
  void record(const pc::TraceEvent& e) override {
    switch (e.type) {
      case pc::TraceEvent::Type::spin:
        pacing.count_downs = true;
        break;
      case pc::TraceEvent::Type::mark:
        if (e.name && std::string_view(e.name) == "wait_ms")
          (e.value ? pacing.timer_waits : pacing.empty_waits) = true;
        break;
      case pc::TraceEvent::Type::bios:
        if (e.port == kClockInterrupt) pacing.clock_ticks = true;
        break;
      case pc::TraceEvent::Type::out:
        if (e.by_bios && speaker_port(e.port)) pacing.bell = true;
        break;
      case pc::TraceEvent::Type::end:
        pacing.length = e.time;
        break;
      default:
        break;
    }
  }
  bool sees_every_poll() const override { return false; }

  Pacing pacing;
};

}  // namespace

std::vector<const char*> timing_words(const Pacing& p) {
  std::vector<const char*> words;
  if (p.timer_waits) words.push_back("timer");
  if (p.empty_waits) words.push_back("zero-waits");
  if (p.count_downs) words.push_back("processor");
  if (p.clock_ticks) words.push_back("clock-ticks");
  if (p.bell) words.push_back("bell");
  return words;
}

Pacing pace_routine(const std::function<void()>& routine, const pc::CpuPreset& cpu) {
  Session session(cpu);
  shell::start_up();
  PacingProbe probe;
  run_traced(session.machine(), routine, probe);
  return probe.pacing;
}

}  // namespace session
