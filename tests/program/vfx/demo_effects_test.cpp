// SPDX-License-Identifier: GPL-3.0-or-later
// The demo's own effects written in the language (tests/data/effects/NAME.vfx) against the
// routines themselves: the same speaker edges to the time unit and the same length, on every
// processor, with the machine's fast paths as a render meets them; and the same port
// accesses, count-downs and BIOS calls at the same times, traced.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "pc/trace.h"
#include "program/effects/names.h"
#include "program/shell/program.h"
#include "program/vfx/interpreter.h"
#include "program/vfx/parser.h"
#include "session/keyless_host.h"
#include "session/session.h"
#include "session/traced.h"

namespace {

vfx::Program demo_effect(const std::string& name) {
  std::ifstream in(std::string(VORNABY_TEST_DATA) + "/effects/" + name + ".vfx");
  std::ostringstream text;
  text << in.rdbuf();
  if (text.str().empty()) ADD_FAILURE() << "no tests/data/effects/" << name << ".vfx";
  return vfx::parse(text.str());
}

struct Heard {
  std::vector<pc::VTime> edges;
  pc::VTime length = 0;
};

// The speaker's edges and the length of `routine` as a fresh demo run meets it, taken at
// every sync as a render takes them.
Heard heard(const std::function<void()>& routine, const pc::CpuPreset& cpu) {
  session::Session session(cpu);
  shell::start_up();
  pc::Machine& machine = session.machine();
  Heard h;
  const auto take = [&] {
    std::vector<pc::VTime>& edges = machine.edges_until(machine.now());
    h.edges.insert(h.edges.end(), edges.begin(), edges.end());
    edges.clear();
  };
  session::KeylessHost host(take);
  session.attach(host);
  const pc::VTime start = machine.now();
  session.run(routine);
  take();
  h.length = machine.now() - start;
  return h;
}

// Every event of a traced run but the repeated polls of a wait, hashed in order.
class EventDigest final : public pc::TraceSink {
 public:
  void record(const pc::TraceEvent& e) override {
    ++events;
    for (const std::uint64_t v : {e.time, std::uint64_t{static_cast<std::uint8_t>(e.type)},
                                  std::uint64_t{e.by_bios}, std::uint64_t{e.port}, std::uint64_t{e.value}})
      for (int byte = 0; byte < 8; ++byte) {
        hash ^= (v >> (8 * byte)) & 0xFF;
        hash *= 0x100000001b3u;
      }
  }
  bool sees_every_poll() const override { return false; }
  std::uint64_t events = 0;
  std::uint64_t hash = 0xcbf29ce484222325u;
};

EventDigest traced(const std::function<void()>& routine, const pc::CpuPreset& cpu) {
  session::Session session(cpu);
  shell::start_up();
  EventDigest digest;
  session::run_traced(session.machine(), routine, digest);
  return digest;
}

// Every routine of the catalogue, by the name its file has: Thrill plays CHase's routine.
std::vector<std::string> written() {
  std::vector<std::string> names;
  for (const effects::Item* item : effects::routine_items())
    if (item->routine_name != std::string("fx_thrill")) names.push_back(effects::effect_name(*item));
  return names;
}

// The index of the first edge where two runs differ, or the shorter one's size.
std::size_t first_difference(const std::vector<pc::VTime>& a, const std::vector<pc::VTime>& b) {
  std::size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  return i;
}

class DemoEffectInTheLanguage : public ::testing::TestWithParam<std::string> {};

TEST_P(DemoEffectInTheLanguage, SoundsAsTheRoutineDoesOnEveryProcessor) {
  const effects::Item* item = effects::find_item(GetParam());
  ASSERT_NE(item, nullptr);
  const vfx::Program program = demo_effect(GetParam());
  const auto in_the_language = [&program] { vfx::run(program); };
  for (const pc::CpuPreset& cpu : pc::cpu_presets()) {
    const Heard routine = heard(item->routine, cpu);
    const Heard file = heard(in_the_language, cpu);
    EXPECT_EQ(file.length, routine.length) << cpu.name;
    EXPECT_EQ(file.edges.size(), routine.edges.size()) << cpu.name;
    EXPECT_EQ(first_difference(file.edges, routine.edges), std::min(file.edges.size(), routine.edges.size()))
        << "the first edge that differs, on " << cpu.name;

    const EventDigest routine_events = traced(item->routine, cpu);
    const EventDigest file_events = traced(in_the_language, cpu);
    EXPECT_EQ(file_events.events, routine_events.events) << cpu.name;
    EXPECT_EQ(file_events.hash, routine_events.hash) << cpu.name;
  }
}

INSTANTIATE_TEST_SUITE_P(Vfx, DemoEffectInTheLanguage, ::testing::ValuesIn(written()),
                         [](const auto& row) { return row.param; });

}  // namespace
