// SPDX-License-Identifier: GPL-3.0-or-later
// Traces in the first text form, every poll a line of its own, as the program wrote them
// before it wrote repeats: fx_fart's count-downs and a run of three waits on the timer. They
// replay to the samples they replayed to when they were written (then the samples of the runs
// themselves), and written again with repeats they replay to the same.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "dsp/sample_sink.h"
#include "pc/trace_writer.h"
#include "session/render.h"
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

// FNV-1a 64 over the samples' bits: the same only for the very same samples.
std::uint64_t bits_hash(const std::vector<float>& samples) {
  std::uint64_t h = 0xcbf29ce484222325;
  for (const float s : samples) {
    const auto bits = std::bit_cast<std::uint32_t>(s);
    for (int byte = 0; byte < 4; ++byte) {
      h ^= (bits >> (8 * byte)) & 0xFF;
      h *= 0x100000001b3;
    }
  }
  return h;
}

struct Recorded {
  const char* file;
  std::size_t samples;
  std::uint64_t hash;
  bool polls;  // whether it waits on the timer, whose polls the second form repeats
};

// Under the ideal speaker, as the program that wrote the traces replayed them.
const Recorded kRecorded[] = {
    {"waits-v1.trace", 194, 0xf8d93f8a4bc258c2, true},
    {"fart-v1.trace", 1298, 0xfc7005f02072972e, false},
};

TEST(OldTraces, ReplayToTheSamplesTheyAlwaysGave) {
  for (const Recorded& r : kRecorded) {
    const std::string text = fixture(r.file);
    ASSERT_EQ(text.rfind("vornaby-trace 1\n", 0), 0u) << r.file;
    const std::vector<float> samples = replay(text);
    EXPECT_GT(testing_support::rms(samples), 0.01) << r.file;
    EXPECT_EQ(samples.size(), r.samples) << r.file;
    EXPECT_EQ(bits_hash(samples), r.hash) << r.file << std::hex << " 0x" << bits_hash(samples);

    std::ostringstream repeats;
    {
      pc::TraceWriter writer(repeats);
      std::istringstream in(text);
      for (const pc::TraceEvent& e : pc::read_trace(in).events) writer.record(e);
    }
    if (r.polls) {
      EXPECT_LT(repeats.str().size() * 10, text.size()) << r.file;
    }
    EXPECT_TRUE(replay(repeats.str()) == samples) << r.file;
  }
}

}  // namespace
