// SPDX-License-Identifier: GPL-3.0-or-later
#include "session/render.h"

#include <gtest/gtest.h>

#include <sstream>

#include "pc/platform.h"
#include "program/effects/catalogue.h"
#include "program/effects/names.h"
#include "program/shell/program.h"
#include "session/traced.h"
#include "support/signal.h"

namespace {

std::vector<float> render(const pc::ParsedTrace& trace) {
  dsp::MemorySink memory;
  session::render_trace(trace, memory);
  return memory.take();
}

pc::ParsedTrace parse(const std::string& text) {
  std::istringstream in(text);
  return pc::read_trace(in);
}

TEST(RenderTrace, TheDocumentedExampleIsOneSecondOf1000Point15Hz) {
  const std::vector<float> samples =
      render(parse("vornaby-trace 1\nclock 1000000\n0 out 0x43 0xb6\n5 out 0x42 0xa9\n6 out 0x42 0x04\n"
                   "10 in 0x61 0x30\n12 out 0x61 0x33\n1000012 out 0x61 0x30\n1500000 end\n"));
  ASSERT_EQ(samples.size(), 72000u);
  const std::span<const float> tone(samples.data() + 4800, 38400);  // 0.1 to 0.9 s
  EXPECT_NEAR(testing_support::zero_crossing_frequency(tone, 48000), 1193181.0 / 1193, 0.01);
  EXPECT_LT(testing_support::rms(std::span<const float>(samples.data() + 60000, 12000)), 1e-4)
      << "the closed gate settles to silence";
}

// Rendering a run and replaying its recorded trace give the same samples, bit for bit, for
// a millisecond-timed and a count-down-timed effect.
TEST(RenderTrace, ReplayOfARecordedRunGivesTheRunsSamples) {
  for (const char* name : {"swanson", "arcade1"}) {
    const effects::Item* item = effects::find_item(name);
    ASSERT_TRUE(item && item->routine) << name;
    const std::vector<float> direct = session::render_routine(item->routine);

    std::ostringstream text;
    {
      pc::Machine machine;
      pc::Bind bind(machine);
      shell::start_up();
      pc::TraceWriter writer(text);
      session::run_traced(machine, item->routine, writer);
    }
    const std::vector<float> replayed = render(parse(text.str()));
    ASSERT_EQ(replayed.size(), direct.size()) << name;
    EXPECT_TRUE(replayed == direct) << name;
    EXPECT_GT(testing_support::rms(direct), 0.01) << name;
  }
}

}  // namespace
