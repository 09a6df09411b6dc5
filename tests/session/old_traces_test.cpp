// SPDX-License-Identifier: GPL-3.0-or-later
// Traces in every text form the program wrote: the first, every poll a line of its own
// (fx_fart's count-downs and a run of three waits on the timer), the second, with repeats of
// the polls (Karate's waits and Ringing's readings of the BIOS clock), and the third, whose
// repeats step and list the values that change (a glide and a tone raised at every wait of no
// length). They replay to the samples they replayed to when they were written (then the
// samples of the runs themselves), and written again in today's form they replay to the same.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "dsp/sample_sink.h"
#include "pc/trace_writer.h"
#include "session/render.h"
#include "support/sample_hash.h"
#include "support/signal.h"

namespace {

std::string fixture(const std::string& name) {
  std::ifstream in(VORNABY_TEST_DATA "/traces/" + name, std::ios::binary);
  EXPECT_TRUE(in) << name;
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<float> replay(const std::string& text) {
  std::istringstream in(text);
  pc::TraceReader reader(in);
  dsp::MemorySink memory;
  session::render_trace(reader, memory);
  return memory.take();
}

struct Recorded {
  const char* file;
  const char* header;
  std::size_t samples;
  std::uint64_t hash;
  bool every_line;  // whether every poll is a line of its own, which repeats make a tenth of
};

// Under the ideal speaker, as the program that wrote the traces replayed them.
const Recorded kRecorded[] = {
    {"waits-v1.trace", "vornaby-trace 1\n", 194, 0xf8d93f8a4bc258c2, true},
    {"fart-v1.trace", "vornaby-trace 1\n", 1298, 0xfc7005f02072972e, false},
    {"karate-v2.trace", "vornaby-trace 2\n", 48002, 0x647c1e1128a0e914, false},
    {"ringing-v2.trace", "vornaby-trace 2\n", 427076, 0x6ede5ad6637ca5f6, false},
    {"steps-v3.trace", "vornaby-trace 3\n", 2055, 0x647cb25902856d18, false},
};

TEST(OldTraces, ReplayToTheSamplesTheyAlwaysGave) {
  for (const Recorded& r : kRecorded) {
    const std::string text = fixture(r.file);
    ASSERT_NE(text.find(r.header), std::string::npos) << r.file;
    const std::vector<float> samples = replay(text);
    EXPECT_GT(testing_support::rms(samples), 0.01) << r.file;
    EXPECT_EQ(samples.size(), r.samples) << r.file;
    EXPECT_EQ(testing_support::sample_hash(samples), r.hash)
        << r.file << std::hex << " 0x" << testing_support::sample_hash(samples);

    std::ostringstream repeats;
    {
      pc::TraceWriter writer(repeats);
      std::istringstream in(text);
      for (const pc::TraceEvent& e : pc::read_trace(in).events) writer.record(e);
    }
    if (r.every_line) {
      EXPECT_LT(repeats.str().size() * 10, text.size()) << r.file;
    }
    EXPECT_TRUE(replay(repeats.str()) == samples) << r.file;
  }
}

}  // namespace
