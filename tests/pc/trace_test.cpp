// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <sstream>

#include "pc/replay.h"
#include "pc/trace_reader.h"
#include "pc/trace_writer.h"
#include "program/tones/tone.h"
#include "support/machine_fixture.h"

namespace {

using pc::TraceEvent;

// The example of docs/trace-format.md: its first block of code.
std::string documented_example() {
  std::ifstream in(VORNABY_TEST_DATA "/../../docs/trace-format.md");
  const std::string doc(std::istreambuf_iterator<char>(in), {});
  const std::size_t start = doc.find("```\n") + 4;
  return doc.substr(start, doc.find("```", start) - start);
}

pc::ParsedTrace parse(const std::string& text) {
  std::istringstream in(text);
  return pc::read_trace(in);
}

TEST(TraceReader, ReadsTheDocumentedExample) {
  const pc::ParsedTrace t = parse(documented_example());
  ASSERT_EQ(t.events.size(), 10u + 5 * 99'998 + 2);
  EXPECT_EQ(t.events[1].type, TraceEvent::Type::out);
  EXPECT_EQ(t.events[1].port, 0x42);
  EXPECT_EQ(t.events[1].value, 0xA9u);
  EXPECT_EQ(t.events[1].time, 5 * pc::kUnitsPerSecond / 1'000'000);
  // The last copy starts at 30 + 99,997 * 10 units; its second read comes 7 units later.
  const TraceEvent& last_read = t.events[t.events.size() - 4];
  EXPECT_EQ(last_read.type, TraceEvent::Type::in);
  EXPECT_EQ(last_read.time, 1'000'007 * pc::kUnitsPerSecond / 1'000'000);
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
      {"vornaby-trace 3\nclock 1\n0 end\n", "line 1: expected the header 'vornaby-trace 2' (or 1)"},
      {"vornaby-trace 1\n0 end\n", "line 2: expected 'clock RATE' before the first event"},
      {"", "line 0: empty trace: expected the header 'vornaby-trace 2' (or 1)"},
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
      {head + "0 out 0x61 3\n5 repeat 1 2 5\n20 end\n",
       "line 4: 'repeat' needs the header 'vornaby-trace 2'"},
  };
  // Repeats, and lines that read the writer's way up to a fault.
  const std::string two = "vornaby-trace 2\nclock 1000\n";
  const std::pair<std::string, std::string> repeats[] = {
      {two + "0 out 0x61 3\n5 repeat 2 2 5\n20 end\n",
       "line 4: repeat of 2 lines after 1 event lines (since the start or the last repeat)"},
      {two + "0 out 0x61 3\n5 repeat 1 2 5\n15 repeat 1 1 5\n30 end\n",
       "line 5: repeat of 1 lines after 0 event lines (since the start or the last repeat)"},
      {two + "0 out 0x61 3\n0 repeat 1 2 0\n20 end\n",
       "line 4: period 0: each copy comes later than the one before"},
      {two + "0 cli\n10 sti\n10 repeat 2 3 5\n40 end\n",
       "line 5: period 5 is shorter than the 10 units its lines take"},
      {two + "0 cli\n5 repeat 1 0 5\n40 end\n", "line 4: repeat count 0: a repeat makes 1 copy or more"},
      {two + "0 cli\n5 repeat 0 1 5\n40 end\n", "line 4: a repeat takes 1 to 64 lines"},
      {two + "0 cli\n5 repeat 65 1 5\n40 end\n", "line 4: line count 65 is over 64"},
      {two + "0 cli\n5 repeat 1 2\n40 end\n", "line 4: repeat takes 3 operands"},
      {two + "0 cli\n5 repeat 1 3 5\n12 end\n", "line 5: time goes backwards (12 after 15)"},
      {two + "0 cli\n3 cli\n1 repeat 1 3 5\n40 end\n", "line 5: time goes backwards (1 after 3)"},
      {"vornaby-trace 2\nclock 19090896000\n0 cli\n1 repeat 1 4294967295 18446744073709551615\n",
       "line 4: the repeat ends past the end of the virtual clock (about 30 years)"},
      {two + "0 cli\n5 repeat 1 4294967295 1000000000\n",
       "line 4: time of its last copy is past the end of the virtual clock (about 30 years)"},
      {two + "0 out 0x61 0x100\n1 end\n", "line 3: value 0x100 is over 255"},
      {two + "0 out 0x10000 0x10\n1 end\n", "line 3: port 0x10000 is over 65535"},
      {two + "0 spin 65537\n1 end\n", "line 3: count 65537 is over 65536"},
      {two + "0 in 0x40 0x12 bios x\n1 end\n", "line 3: in takes 2 operands"},
      {two + "0 cli \x01\n1 end\n", "line 3: not a text file (byte 0x01)"},
      {two + "5 out 0x61 3\n4 out 0x61 0\n9 end\n", "line 4: time goes backwards (4 after 5)"},
      {two + "12345678x out 0x61 3\n9 end\n", "line 3: bad time 12345678x"},
      {two + "1234567/12345678 out 0x61 3\n9 end\n", "line 3: bad time 1234567/12345678"},
      {two + "0 cli\n5 repeat 1 3 5\n15 end\n", ""},
  };
  for (const auto& [text, message] : repeats) {
    try {
      parse(text);
      if (!message.empty()) ADD_FAILURE() << "accepted: " << text;
    } catch (const pc::TraceFormatError& e) {
      EXPECT_EQ(std::string(e.what()), message) << text;
    }
  }
  for (const auto& [text, message] : cases) {
    try {
      parse(text);
      if (!message.empty()) ADD_FAILURE() << "accepted: " << text;
    } catch (const pc::TraceFormatError& e) {
      EXPECT_EQ(std::string(e.what()), message);
    }
  }
}

bool same_event(const TraceEvent& a, const TraceEvent& b) {
  const bool names = a.type != TraceEvent::Type::mark || std::string(a.name) == b.name;
  return a.time == b.time && a.type == b.type && a.by_bios == b.by_bios && a.port == b.port &&
         a.value == b.value && names;
}

// A line reads the same in the writer's spelling and in any other.
TEST(TraceReader, ReadsEverySpellingOfALineAlike) {
  const std::pair<const char*, const char*> spellings[] = {
      {"5 out 0x61 0x03 bios", "5\tout  0x61 3 bios\r"},
      {"5 out 0x1f0 0xff", "5 out 0X1F0 0xFF"},
      {"5 in 0x40 0x0a", "0x5 in 64 10"},
      {"5 cli bios", "5 cli\tbios"},
      {"5 spin 65536", "5 spin 0x10000"},
      {"5 int 0x1a 0x00", "5 int 26 0"},
      {"5 mark tone_on 440", "5\tmark tone_on 0x1b8"},
      {"5 mark tone_on 4294967295", "5 mark tone_on 0xFFFFFFFF"},
      {"123456789012345678 out 0x61 0x03", "0x1B69B4BA630F34E out 0x61 3"},
  };
  for (const auto& [writers, other] : spellings) {
    const std::string head = "vornaby-trace 2\nclock 19090896000\n";
    const pc::ParsedTrace a = parse(head + writers + "\n123456789012345678 end\n");
    const pc::ParsedTrace b = parse(head + other + "\n123456789012345678 end\n");
    ASSERT_EQ(a.events.size(), 2u) << writers;
    ASSERT_EQ(b.events.size(), 2u) << other;
    EXPECT_TRUE(same_event(a.events[0], b.events[0])) << writers << " | " << other;
  }
}

// A repeat reads as its lines written out, under the machine's clock and under one whose
// units are not whole virtual units apart (each copy's times converted as written ones).
TEST(TraceReader, ARepeatIsItsLinesWrittenOut) {
  const std::pair<std::string, std::string> cases[] = {
      {"clock 1000\n0 cli\n3 out 0x43 0x00\n5 in 0x40 0x12\n7 sti\n10 repeat 4 2 10\n31 end\n",
       "clock 1000\n0 cli\n3 out 0x43 0x00\n5 in 0x40 0x12\n7 sti\n10 cli\n13 out 0x43 0x00\n15 in 0x40 "
       "0x12\n"
       "17 sti\n20 cli\n23 out 0x43 0x00\n25 in 0x40 0x12\n27 sti\n31 end\n"},
      {"clock 7\n1 mark tone_on 5\n2 out 0x61 3\n4 repeat 2 3 3\n12 out 0x61 0\n13 out 0x61 3\n14 repeat 1 2 "
       "6\n"
       "20 end\n",
       "clock 7\n1 mark tone_on 5\n2 out 0x61 3\n4 mark tone_on 5\n5 out 0x61 3\n7 mark tone_on 5\n8 out "
       "0x61 3\n"
       "10 mark tone_on 5\n11 out 0x61 3\n12 out 0x61 0\n13 out 0x61 3\n14 out 0x61 3\n20 out 0x61 3\n20 "
       "end\n"},
      {"clock 19090896000\n0 int 0x1a 0x00 \n7 repeat 1 100000 7\n700000 end\n", ""},
  };
  for (const auto& [compact, written_out] : cases) {
    const pc::ParsedTrace a = parse("vornaby-trace 2\n" + compact);
    if (written_out.empty()) {
      ASSERT_EQ(a.events.size(), 100002u);
      EXPECT_EQ(a.events[100000].time, 700000u);
      EXPECT_EQ(a.events[100000].port, 0x1A);
      continue;
    }
    const pc::ParsedTrace b = parse("vornaby-trace 1\n" + written_out);
    ASSERT_EQ(a.events.size(), b.events.size()) << compact;
    for (std::size_t i = 0; i < a.events.size(); ++i)
      EXPECT_TRUE(same_event(a.events[i], b.events[i])) << compact << " event " << i;
  }
}

// Mark names come from the trace being read, so the writer keeps them whole at any length.
TEST(TraceWriter, WritesWhatTheReaderTookBackUnchanged) {
  const std::string text = "vornaby-trace 1\nclock " + std::to_string(pc::kUnitsPerSecond) +
                           "\n# times in units of 1/" + std::to_string(pc::kUnitsPerSecond) +
                           " s (16000 per 8254 clock)\n3 mark " + std::string(300, 'n') +
                           " 7\n5 out 0x61 0x03 bios\n9 end\n";
  std::ostringstream again;
  pc::TraceWriter writer(again, pc::TraceWriter::Form::every_line);
  for (const TraceEvent& e : parse(text).events) writer.record(e);
  EXPECT_EQ(again.str(), text);
}

class RecordAndReplay : public testing_support::MachineTest {};

// A run recorded in both text forms and replayed into a fresh machine makes the same speaker
// edges, to the unit, as the run itself; each form reads back as the run's events (the values
// of the reads that repeat lines stand for aside), and the repeats take a tenth of the lines.
TEST_F(RecordAndReplay, ReplayGivesTheRunsEdges) {
  machine_.set_trace(nullptr);
  tones::start_program();
  tones::calibrate_wait();
  machine_.idle_until((machine_.now() / pc::kUnitsPerPitClock + 1) * pc::kUnitsPerPitClock);
  const pc::VTime origin = machine_.now();
  std::ostringstream repeats, every_line;
  pc::TraceWriter repeats_writer(repeats);
  pc::TraceWriter every_line_writer(every_line, pc::TraceWriter::Form::every_line);
  pc::TraceLog log;
  pc::TraceTee tee;
  for (pc::TraceSink* sink : std::initializer_list<pc::TraceSink*>{&repeats_writer, &every_line_writer, &log})
    tee.add(sink);
  machine_.set_trace(&tee);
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
  EXPECT_GT(run.size(), 90u);

  for (const std::string& text : {repeats.str(), every_line.str()}) {
    pc::Machine fresh;
    const pc::ParsedTrace trace = parse(text);
    const pc::VTime end = pc::replay(trace, fresh);
    EXPECT_EQ(end, machine_.now() - origin);
    EXPECT_EQ(fresh.edges_until(end), run);
    ASSERT_EQ(trace.events.size(), log.events.size());
    const bool all_values = text.starts_with("vornaby-trace 1");
    for (std::size_t i = 0; i < log.events.size(); ++i) {
      TraceEvent e = trace.events[i];
      if (e.type == TraceEvent::Type::in && !all_values) e.value = log.events[i].value;
      EXPECT_TRUE(same_event(e, log.events[i])) << "event " << i;
    }

    // Written again, the events give the same text.
    std::ostringstream again;
    pc::TraceWriter rewriter(again,
                             all_values ? pc::TraceWriter::Form::every_line : pc::TraceWriter::Form::repeats);
    for (const TraceEvent& e : trace.events) rewriter.record(e);
    EXPECT_EQ(again.str(), text);
  }
  const auto lines = [](const std::string& text) { return std::count(text.begin(), text.end(), '\n'); };
  EXPECT_LT(lines(repeats.str()) * 10, lines(every_line.str()));
  EXPECT_NE(repeats.str().find(" repeat 5 "), std::string::npos);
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
