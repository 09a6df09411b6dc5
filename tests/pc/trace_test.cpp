// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <sstream>

#include "pc/replay.h"
#include "pc/trace_reader.h"
#include "program/tones/tone.h"
#include "support/machine_fixture.h"

namespace {

using pc::TraceEvent;

const char* const kExample =
    "vornaby-trace 1\n"
    "clock 1000000\n"
    "# times are integers in units of 1/clock seconds, non-decreasing\n"
    "0 out 0x43 0xb6\n"
    "5 out 0x42 0xa9\n"
    "6 out 0x42 0x04\n"
    "10 in 0x61 0x30\n"
    "12 out 0x61 0x33\n"
    "1000012 out 0x61 0x30\n"
    "1500000 end\n";

pc::ParsedTrace parse(const std::string& text) {
  std::istringstream in(text);
  return pc::read_trace(in);
}

TEST(TraceReader, ReadsTheDocumentedExample) {
  const pc::ParsedTrace t = parse(kExample);
  ASSERT_EQ(t.events.size(), 7u);
  EXPECT_EQ(t.events[1].type, TraceEvent::Type::out);
  EXPECT_EQ(t.events[1].port, 0x42);
  EXPECT_EQ(t.events[1].value, 0xA9u);
  EXPECT_EQ(t.events[1].time, 5 * pc::kUnitsPerSecond / 1'000'000);
  EXPECT_EQ(t.events.back().type, TraceEvent::Type::end);
  EXPECT_EQ(t.events.back().time, pc::kUnitsPerSecond * 3 / 2);
}

TEST(TraceReader, RejectsBadInputNamingTheLine) {
  const std::string head = "vornaby-trace 1\nclock 1000\n";
  const std::pair<std::string, std::string> cases[] = {
      {head + "0 jump 0x43 0\n1 end\n", "line 3: unknown word jump"},
      {head + "5 out 0x43 0\n4 end\n", "line 4: time goes backwards (4 after 5)"},
      {head + "0 out 0x42 0x100\n1 end\n", "line 3: value 0x100 is over 255"},
      {head + "0 out 0x42 256\n1 end\n", "line 3: value 256 is over 255"},
      {head + "0 out 0x42 7\n", "line 4: missing 'end'"},
      {head + "0 out 0x42\n1 end\n", "line 3: out takes 2 operands"},
      {head + "x out 0x42 1\n1 end\n", "line 3: bad time x"},
      {head + "0 out 0x42 0xzz\n1 end\n", "line 3: bad value 0xzz"},
      {head + "1 end\n2 out 0x61 0\n", "line 4: nothing may follow 'end'"},
      {"vornaby-trace 2\nclock 1\n0 end\n", "line 1: expected the header 'vornaby-trace 1'"},
      {"vornaby-trace 1\n0 end\n", "line 2: expected 'clock RATE' before the first event"},
      {"", "line 0: empty trace: expected the header 'vornaby-trace 1'"},
      {head + "0 spin 0\n1 end\n", "line 3: count 0: a count-down runs 1 to 65536 times"},
      {"vornaby-trace 1\nclock 1\n966367641 end\n",
       "line 3: time 966367641 is past the end of the virtual clock (about 30 years)"},
      {head + "0 \xff\xfe]0;x 1\n1 end\n", "line 3: unknown word ??]0;x"},
      // Not text: refused at the first such byte or at the line's limit, not read whole.
      {head + "0 \x1b]0;x\x07 1\n1 end\n", "line 3: not a text file (byte 0x1B)"},
      {head + std::string("0 mark on\0e 1\n1 end\n", 20), "line 3: not a text file (byte 0x00)"},
      {std::string(100'000, '\0'), "line 1: not a text file (byte 0x00)"},
      {head + "# " + std::string(5000, 'x') + "\n0 end\n", "line 3: line longer than 4096 bytes"},
      {head + "0 end\n# nothing but comments after\n\n", ""},
      {head + "0 out 0x42 0x" + std::string(40, '9') + "\n1 end\n",
       "line 3: bad value 0x" + std::string(22, '9') + "..."},
  };
  for (const auto& [text, message] : cases) {
    try {
      parse(text);
      if (!message.empty()) ADD_FAILURE() << "accepted: " << text;
    } catch (const pc::TraceFormatError& e) {
      EXPECT_EQ(std::string(e.what()), message);
    }
  }
}

// Mark names come from the trace being read, so the writer keeps them whole at any length.
TEST(TraceWriter, WritesWhatTheReaderTookBackUnchanged) {
  const std::string text = "vornaby-trace 1\nclock " + std::to_string(pc::kUnitsPerSecond) +
                           "\n# times in units of 1/" + std::to_string(pc::kUnitsPerSecond) +
                           " s (16000 per 8254 clock)\n3 mark " + std::string(300, 'n') +
                           " 7\n5 out 0x61 0x03 bios\n9 end\n";
  std::ostringstream again;
  pc::TraceWriter writer(again);
  for (const TraceEvent& e : parse(text).events) writer.record(e);
  EXPECT_EQ(again.str(), text);
}

class RecordAndReplay : public testing_support::MachineTest {};

// A run recorded in the text form and replayed into a fresh machine makes the same speaker
// edges, to the unit, as the run itself.
TEST_F(RecordAndReplay, ReplayGivesTheRunsEdges) {
  machine_.set_trace(nullptr);
  tones::start_program();
  tones::calibrate_wait();
  machine_.idle_until((machine_.now() / pc::kUnitsPerPitClock + 1) * pc::kUnitsPerPitClock);
  const pc::VTime origin = machine_.now();
  std::ostringstream text;
  pc::TraceWriter writer(text);
  machine_.set_trace(&writer);
  tones::tone_on(1000);
  tones::wait_ms(20);
  tones::tone_on(3000);
  tones::wait_ms(7);
  tones::tone_off();
  tones::beep_pair(200, 100);
  tones::wait_ms(3);
  machine_.end_trace();
  std::vector<pc::VTime> run = machine_.edges_until(machine_.now());
  for (pc::VTime& t : run) t -= origin;

  pc::Machine fresh;
  const pc::ParsedTrace trace = parse(text.str());
  const pc::VTime end = pc::replay(trace, fresh);
  EXPECT_EQ(end, machine_.now() - origin);
  EXPECT_EQ(fresh.edges_until(end), run);
  EXPECT_GT(run.size(), 90u);

  // The text form keeps every event.
  std::ostringstream again;
  pc::TraceWriter rewriter(again);
  for (const TraceEvent& e : trace.events) rewriter.record(e);
  EXPECT_EQ(again.str(), text.str());
}

TEST_F(RecordAndReplay, SummaryCountsWhatTheHardwareSaw) {
  tones::tone_on(1000);  // from silence: gate open, control word, divisor
  tones::tone_on(1200);  // retune: divisor only
  tones::tone_on(10);    // ignored
  tones::tone_off();
  pc::disable_interrupts();
  pc::spin(0);
  pc::out(0x61, 0x03);
  pc::out(0x61, 0x00);
  pc::enable_interrupts();
  machine_.end_trace();
  const pc::TraceSummary s = pc::summarize(log_.events);
  EXPECT_EQ(s.control_words, 1u);
  EXPECT_EQ(s.divisor_loads, 2u);
  EXPECT_EQ(s.gate_opens, 2u);
  EXPECT_EQ(s.gate_closes, 2u);
  EXPECT_EQ(s.spin_iterations, 65536u);
  EXPECT_EQ(s.tone_on_calls, 3u);
  EXPECT_TRUE(s.masked);
  EXPECT_EQ(s.duration, machine_.now());
  EXPECT_NE(s.format().find("masked: yes\n"), std::string::npos);
}

TEST_F(RecordAndReplay, ReadingTheTimerAloneIsNotMasking) {
  tones::tone_on(500);
  tones::wait_ms(5);
  tones::tone_off();
  machine_.end_trace();
  const pc::TraceSummary s = pc::summarize(log_.events);
  EXPECT_FALSE(s.masked);
  EXPECT_GT(s.latches, 2u);
}

}  // namespace
