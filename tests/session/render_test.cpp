// SPDX-License-Identifier: GPL-3.0-or-later
// Tests of rendering: traces, replays, threads and sessions side by side.
#include "session/render.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>

#include "pc/platform.h"
#include "pc/trace_writer.h"
#include "program/effects/catalogue.h"
#include "program/effects/names.h"
#include "program/shell/program.h"
#include "session/session.h"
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

// The example of docs/trace-format.md, its first block of code: a tone and the timer's
// polls, which leave it as it is.
TEST(RenderTrace, TheDocumentedExampleIsOneSecondOf1000Point15Hz) {
  std::ifstream doc_file(VORNABY_TEST_DATA "/../../docs/trace-format.md");
  const std::string doc(std::istreambuf_iterator<char>(doc_file), {});
  const std::size_t start = doc.find("```\n") + 4;
  const std::vector<float> samples = render(parse(doc.substr(start, doc.find("```", start) - start)));
  ASSERT_EQ(samples.size(), 72000u);
  const std::span<const float> tone(samples.data() + 4800, 38400);  // 0.1 to 0.9 s
  EXPECT_NEAR(testing_support::zero_crossing_frequency(tone, 48000), 1193181.0 / 1193, 0.01);
  EXPECT_LT(testing_support::rms(std::span<const float>(samples.data() + 60000, 12000)), 1e-4)
      << "the closed gate settles to silence";
}

std::string full_trace(effects::Routine routine, pc::TraceWriter::Form form) {
  std::ostringstream text;
  pc::Machine machine;
  pc::Bind bind(machine);
  shell::start_up();
  pc::TraceWriter writer(text, form);
  session::run_traced(machine, routine, writer);
  return std::move(text).str();
}

// Rendering a run and replaying its recorded trace give the same samples, bit for bit, for
// effects timed by the timer's polls, by count-downs, by waits of no length, by the BIOS
// clock and by the console's bell, and for glides of one divisor and of two in turn; the
// repeats take a tenth of the text or less where the polls or the passes repeat.
TEST(RenderTrace, ReplayOfARecordedRunGivesTheRunsSamples) {
  struct Run {
    const char* name;
    bool compact;       // a tenth of the text with every line, or less
    const char* words;  // on a repeat line of its trace
  };
  const Run runs[] = {
      {"swanson", true, " repeat 5 "},
      {"arcade1", false, nullptr},
      {"tender", true, " list 1-2 step 14 +5\n"},
      {"ringing", true, nullptr},
      {"beep3", false, nullptr},
      {"siren", true, " step 1-2 -1 list 4\n"},
      {"wars", true, " list 1-2 list 4\n"},
      {"illume", true, " list 1-2 step 18 +5\n"},
  };
  for (const Run& run : runs) {
    const effects::Item* item = effects::find_item(run.name);
    ASSERT_TRUE(item && item->routine) << run.name;
    const std::vector<float> direct = session::render_routine(item->routine);
    const std::string text = full_trace(item->routine, pc::TraceWriter::Form::repeats);
    const std::vector<float> replayed = render(parse(text));
    ASSERT_EQ(replayed.size(), direct.size()) << run.name;
    EXPECT_TRUE(replayed == direct) << run.name;
    EXPECT_GT(testing_support::rms(direct), 0.01) << run.name;
    if (run.compact) {
      EXPECT_LE(text.size() * 10, full_trace(item->routine, pc::TraceWriter::Form::every_line).size())
          << run.name;
    }
    if (run.words) {
      EXPECT_NE(text.find(run.words), std::string::npos) << run.name;
    }
  }
}

// The sound made on threads of its own (one, or one with two working out the steps) is the
// sound made at every sync, bit for bit: for the longest render (many batches, each past the
// hand-over's edge limit), a tone and a count-down-timed effect, with and without the
// loudspeaker stage.
TEST(RenderRoutine, SoundOnItsOwnThreadsIsTheSameSamples) {
  for (const dsp::SpeakerModel speaker : {dsp::SpeakerModel::ideal, dsp::SpeakerModel::cone}) {
    for (const char* name : {"fx_expire", "swanson", "arcade1"}) {
      const effects::Item* item = effects::find_item(name);
      ASSERT_TRUE(item && item->routine) << name;
      const std::vector<float> at_syncs =
          session::render_routine(item->routine, pc::default_cpu(), {.speaker = speaker});
      EXPECT_GT(testing_support::rms(at_syncs), 0.01) << name;
      for (const session::AudioThread thread : {session::AudioThread::own, session::AudioThread::steps}) {
        const std::vector<float> own =
            session::render_routine(item->routine, pc::default_cpu(), {.speaker = speaker, .thread = thread});
        ASSERT_EQ(own.size(), at_syncs.size()) << name;
        EXPECT_TRUE(own == at_syncs) << name << ", " << dsp::name_of(speaker) << ", "
                                     << (thread == session::AudioThread::own ? "own" : "steps");
      }
    }
  }
}

// A session made on one thread runs its program on another, as a front end's program
// thread does: the same samples as a run on the thread that made it.
TEST(RenderRoutine, ASessionRunsItsProgramOnAnyThread) {
  const effects::Item* item = effects::find_item("swanson");
  ASSERT_TRUE(item && item->routine);
  const auto program = [item] {
    shell::start_up();
    item->routine();
  };
  const auto run = [&](bool elsewhere) {
    dsp::MemorySink memory;
    session::Session session;
    session.sound_to(memory);
    int status = -1;
    if (elsewhere) {
      std::thread thread([&] { status = session.run(program); });
      thread.join();
    } else {
      status = session.run(program);
    }
    EXPECT_EQ(status, 0);
    return memory.take();
  };
  const std::vector<float> here = run(false);
  EXPECT_GT(testing_support::rms(here), 0.01);
  EXPECT_TRUE(run(true) == here);
}

// A sink that fails on its n-th write.
struct FailingSink final : dsp::SampleSink {
  int writes_left;
  explicit FailingSink(int n) : writes_left(n) {}
  void write(std::span<const float>) override {
    if (--writes_left == 0) throw std::runtime_error("disk full");
  }
};

// What the sink throws on the sound's own thread reaches the caller, from its first write or
// a late one; so does what the caller's hook throws, the sound's thread left behind cleanly.
TEST(RenderRoutine, FailuresOnTheSoundsOwnThreadReachTheCaller) {
  const effects::Item* item = effects::find_item("fx_expire");
  ASSERT_TRUE(item && item->routine);
  for (const session::AudioThread thread : {session::AudioThread::own, session::AudioThread::steps}) {
    for (const int failing_write : {1, 40}) {
      FailingSink sink(failing_write);
      EXPECT_THROW(
          try {
            session::render_routine(item->routine, sink, pc::default_cpu(), {.thread = thread});
          } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "disk full");
            throw;
          },
          std::runtime_error)
          << failing_write;
    }
  }
  struct Stop {};
  int syncs = 0;
  dsp::MemorySink memory;
  EXPECT_THROW(session::render_routine(item->routine, memory, pc::default_cpu(),
                                       {.on_sync =
                                            [&syncs] {
                                              if (++syncs == 500) throw Stop{};
                                            },
                                        .thread = session::AudioThread::steps}),
               Stop);
}

}  // namespace
