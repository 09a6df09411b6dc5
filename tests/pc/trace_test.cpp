// SPDX-License-Identifier: GPL-3.0-or-later
// The trace text forms: reading every form, the refusals, writing repeats and their values,
// and replaying recorded runs to their edges.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <sstream>

#include "pc/replay.h"
#include "pc/trace_reader.h"
#include "pc/trace_writer.h"
#include "program/tones/raw.h"
#include "program/tones/tone.h"
#include "support/machine_fixture.h"

namespace {

using pc::TraceEvent;

// An example of docs/trace-format.md: its blocks of code, the first one 0.
std::string documented_example(int which = 0) {
  std::ifstream in(VORNABY_TEST_DATA "/../../docs/trace-format.md");
  const std::string doc(std::istreambuf_iterator<char>(in), {});
  std::size_t start = 0, end = 0;
  for (int i = 0; i <= which; ++i) {
    start = doc.find("```\n", i == 0 ? 0 : end + 3) + 4;
    end = doc.find("```", start);
  }
  return doc.substr(start, end - start);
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

// The second example: a glide whose divisor steps down and whose gate writes are listed, and
// a tone whose frequency steps up and whose divisors are listed.
TEST(TraceReader, ReadsTheDocumentedGlideAndSteps) {
  const pc::ParsedTrace t = parse(documented_example(1));
  ASSERT_EQ(t.events.size(), 7u + 7 * 5 + 3 + 10 + 3 * 4 + 3);
  const auto at = [](std::uint64_t us) { return us * pc::kUnitsPerSecond / 1'000'000; };
  std::vector<unsigned> divisors, gate_writes;
  for (std::size_t i = 2; i < 2 + 8 * 5; i += 5) {
    EXPECT_EQ(t.events[i].time, at(4 + (i - 2) / 5 * 1000));
    divisors.push_back(t.events[i].value | t.events[i + 1].value << 8);
    gate_writes.push_back(t.events[i + 3].value);
    EXPECT_EQ(t.events[i + 4].value, 1000u) << "the count-down's count stays";
  }
  EXPECT_EQ(divisors, (std::vector<unsigned>{1193, 1093, 993, 893, 793, 693, 593, 493}));
  EXPECT_EQ(gate_writes, (std::vector<unsigned>{0x33, 0x33, 0x23, 0x33, 0x23, 0x33, 0x23, 0x33}));
  std::vector<unsigned> marks;
  divisors.clear();
  for (const TraceEvent& e : t.events) {
    if (e.type == TraceEvent::Type::mark) marks.push_back(e.value);
    if (e.type == TraceEvent::Type::out && e.port == 0x42 && e.time > at(8100)) divisors.push_back(e.value);
  }
  EXPECT_EQ(marks, (std::vector<unsigned>{1000, 1100, 1200, 1300, 1400}));
  for (std::size_t i = 0; i < marks.size(); ++i)
    EXPECT_EQ(divisors[2 * i] | divisors[2 * i + 1] << 8, 1193181 / marks[i]) << marks[i];
  EXPECT_EQ(t.events[t.events.size() - 4].time, at(16103)) << "the last step's high byte";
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
      {"vornaby-trace 4\nclock 1\n0 end\n", "line 1: expected the header 'vornaby-trace 3' (or 2, or 1)"},
      {"vornaby-trace 1\n0 end\n", "line 2: expected 'clock RATE' before the first event"},
      {"", "line 0: empty trace: expected the header 'vornaby-trace 3' (or 2, or 1)"},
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
  // Repeats that change values.
  const std::string three = "vornaby-trace 3\nclock 1000\n";
  const std::string glide =
      three + "0 out 0x42 0x10\n1 out 0x42 0x27\n2 in 0x61 0x30\n3 out 0x61 0x33\n4 spin 9\n";
  const std::pair<std::string, std::string> changes[] = {
      {two + "0 spin 9\n5 repeat 1 2 5 step 1 +1\n20 end\n",
       "line 4: 'step' needs the header 'vornaby-trace 3'"},
      {two + "0 spin 9\n5 repeat 1 2 5 list 1\n20 end\n",
       "line 4: 'list' needs the header 'vornaby-trace 3'"},
      {glide + "10 repeat 5 2 10 by 1-2 +1\n40 end\n",
       "line 8: expected 'step PLACE AMOUNT' or 'list PLACE' after the period, not by"},
      {glide + "10 repeat 5 2 10 list\n40 end\n", "line 8: 'list' takes a place"},
      {glide + "10 repeat 5 2 10 step 1-2\n40 end\n", "line 8: 'step' takes a place and an amount"},
      {glide + "10 repeat 5 2 10 step 1-2 x\n40 end\n", "line 8: bad amount x"},
      {glide + "10 repeat 5 2 10 step 1-2 -\n40 end\n", "line 8: bad amount -"},
      {glide + "10 repeat 5 2 10 step 1-2 -4294967296\n40 end\n",
       "line 8: amount 4294967296 is over 4294967295"},
      {glide + "10 repeat 5 2 10 list one\n40 end\n", "line 8: bad place one"},
      {glide + "10 repeat 5 2 10 list 1-x\n40 end\n", "line 8: bad place 1-x"},
      {glide + "10 repeat 5 2 10 list 0\n40 end\n", "line 8: place 0 is outside the repeat's 5 lines"},
      {glide + "10 repeat 5 2 10 list 5-6\n40 end\n", "line 8: place 5-6 is outside the repeat's 5 lines"},
      {glide + "10 repeat 5 2 10 list 2-1\n40 end\n",
       "line 8: place 2-1: a number spans 2 to 4 lines, its low byte first"},
      {glide + "10 repeat 5 2 10 list 3\n40 end\n",
       "line 8: place 3 holds an in line: a repeat keeps no value its copies read"},
      {glide + "10 repeat 5 2 10 list 2-4\n40 end\n",
       "line 8: place 2-4 holds an in line: a repeat keeps no value its copies read"},
      {glide + "10 repeat 5 2 10 step 4-5 +1\n40 end\n",
       "line 8: place 4-5 holds a spin line: a number's lines are out lines"},
      {three + "0 cli\n1 int 0x1a 0x00\n5 repeat 2 2 5 list 2\n40 end\n",
       "line 5: place 2 is an int line: only out, spin and mark lines have values that change"},
      {glide + "10 repeat 5 2 10 list 1-2 step 2 +1\n40 end\n",
       "line 8: place 2 overlaps a place named before it"},
      // The values lines.
      {glide + "10 repeat 5 2 10 list 4\n",
       "line 9: expected 'values' for the repeat above: 2 of its 2 copies have none yet"},
      {glide + "10 repeat 5 2 10 list 4\nvalues 0x33\n# one copy of two\n40 end\n",
       "line 11: expected 'values' for the repeat above: 1 of its 2 copies have none yet"},
      {glide + "10 repeat 5 2 10 list 1-2 list 4\nvalues 0x1234 0x33 0x1235\n40 end\n",
       "line 9: 3 values for 2 a copy: a values line holds those of whole copies"},
      {glide + "10 repeat 5 2 10 list 4\nvalues\n40 end\n",
       "line 9: 0 values for 1 a copy: a values line holds those of whole copies"},
      {glide + "10 repeat 5 2 10 list 4\nvalues 0x33 0x23 0x33\n40 end\n",
       "line 9: values for 3 copies where 2 are left"},
      {glide + "10 repeat 5 2 10 list 4\nvalues 0x33 0x23\nvalues 0x33\n40 end\n",
       "line 10: 'values' with no repeat before them that lists values"},
      {glide + "10 repeat 5 2 10 step 1-2 +1\nvalues 0x33 0x23\n40 end\n",
       "line 9: 'values' with no repeat before them that lists values"},
      {glide + "10 repeat 5 2 10 list 4\nvalues 0x33 0x100\n40 end\n", "line 9: value 0x100 is over 255"},
      {glide + "10 repeat 5 2 10 list 1-2\nvalues 65535 65536\n40 end\n",
       "line 9: value 65536 is over 65535"},
      {glide + "10 repeat 5 2 10 list 5\nvalues 0 1\n40 end\n",
       "line 9: count 0: a count-down runs 1 to 65536 times"},
      {glide + "10 repeat 5 2 10 list 5\nvalues 65536 65537\n40 end\n", "line 9: count 65537 is over 65536"},
      {glide + "10 repeat 5 2 10 list 4\nvalues 0x33 0xzz\n40 end\n", "line 9: bad value 0xzz"},
      {glide + "10 repeat 5 2 10 list 4\nvalues 0x33 0x\n40 end\n", "line 9: bad value 0x"},
      {three + "0 mark tone_on 5\n5 repeat 1 2 5 list 1\nvalues 4294967295 4294967296\n40 end\n",
       "line 5: bad value 4294967296"},
      {glide + "10 repeat 5 2 10 list 4\nvalues 0x33 \x01\n40 end\n", "line 9: not a text file (byte 0x01)"},
      {glide + "10 repeat 5 2 10 list 4\n\n# between\nvalues 0x33 0x23\n30 end\n", ""},
  };
  for (const auto& [text, message] : changes) {
    try {
      parse(text);
      if (!message.empty()) ADD_FAILURE() << "accepted: " << text;
    } catch (const pc::TraceFormatError& e) {
      EXPECT_EQ(std::string(e.what()), message) << text;
    }
  }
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
// units are not whole virtual units apart (each copy's times converted as written ones),
// with the values its copies step or list.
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
      // A count of two bytes stepping past 65535 and a byte listed.
      {"clock 1000\n0 out 0x42 0xfa\n1 out 0x42 0xff\n2 out 0x61 0x33\n10 repeat 3 2 10 step 1-2 +10 list 3\n"
       "values 0x23 0x33\n40 end\n",
       "clock 1000\n0 out 0x42 0xfa\n1 out 0x42 0xff\n2 out 0x61 0x33\n10 out 0x42 0x04\n11 out 0x42 0x00\n"
       "12 out 0x61 0x23\n20 out 0x42 0x0e\n21 out 0x42 0x00\n22 out 0x61 0x33\n40 end\n"},
      // A mark stepping down past 0 and a count-down's count through 65536 to 1, under a
      // clock whose units are not whole virtual units apart.
      {"clock 7\n1 mark tone_on 10\n2 spin 65535\n4 repeat 2 3 3 step 1 -4 step 2 +1\n20 end\n",
       "clock 7\n1 mark tone_on 10\n2 spin 65535\n4 mark tone_on 6\n5 spin 65536\n7 mark tone_on 2\n8 spin "
       "1\n"
       "10 mark tone_on 4294967294\n11 spin 2\n20 end\n"},
      // Listed counts and bytes over values lines with comments between; four bytes as one.
      {"clock 1000\n0 spin 5\n1 out 0x40 0x34\n2 out 0x40 0x12\n5 repeat 3 3 5 list 1 list 2-3\n"
       "values 65536 0xabcd\n# between\n\nvalues 1 0 7 0xFFFF\n20 out 0x10 0xff\n21 out 0x11 0xff\n"
       "22 out 0x12 0xff\n23 out 0x13 0xff\n30 repeat 4 1 10 step 1-4 +1\n50 end\n",
       "clock 1000\n0 spin 5\n1 out 0x40 0x34\n2 out 0x40 0x12\n5 spin 65536\n6 out 0x40 0xcd\n"
       "7 out 0x40 0xab\n10 spin 1\n11 out 0x40 0x00\n12 out 0x40 0x00\n15 spin 7\n16 out 0x40 0xff\n"
       "17 out 0x40 0xff\n20 out 0x10 0xff\n21 out 0x11 0xff\n22 out 0x12 0xff\n23 out 0x13 0xff\n"
       "30 out 0x10 0x00\n31 out 0x11 0x00\n32 out 0x12 0x00\n33 out 0x13 0x00\n50 end\n"},
  };
  for (const auto& [compact, written_out] : cases) {
    const pc::ParsedTrace a = parse("vornaby-trace 3\n" + compact);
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

// Runs of one shape whose values change, written and read back: the events come back (the
// values that repeats do not keep aside) and the repeat says how the values change.
TEST(TraceWriter, StepsAndListsWhatTheCopiesChange) {
  using T = TraceEvent::Type;
  const auto event = [](pc::VTime t, T type, std::uint16_t port, std::uint32_t value) {
    TraceEvent e;
    e.time = t;
    e.type = type;
    e.port = port;
    e.value = value;
    e.name = type == T::mark ? "tone_on" : nullptr;
    return e;
  };
  struct Case {
    const char* what;
    std::vector<TraceEvent> events;
    std::vector<std::string> lines;  // repeat lines, less their times, as written
  };
  std::vector<Case> cases;
  {
    Case& c = cases.emplace_back(Case{"a glide's count past 0xff, its gate writes listed", {}, {}});
    const std::uint32_t gate[] = {0x33, 0x23, 0x23, 0x33, 0x27, 0x37};
    for (std::uint32_t d = 0xF0, t = 0; d <= 0x120; ++d, t += 100) {
      c.events.push_back(event(t, T::out, 0x42, d & 0xFF));
      c.events.push_back(event(t + 2, T::out, 0x42, d >> 8));
      c.events.push_back(event(t + 4, T::in, 0x61, 0x30 + d % 7));
      c.events.push_back(event(t + 6, T::out, 0x61, gate[d % 6]));
    }
    c.lines = {"repeat 4 48 100 step 1-2 +1 list 4"};
  }
  {
    Case& c = cases.emplace_back(Case{"count-downs through 65536 to 1, marks stepping down", {}, {}});
    for (std::uint32_t k = 0, t = 0; k < 10; ++k, t += 50) {
      c.events.push_back(event(t, T::mark, 0, 1000 - 5 * k));
      c.events.push_back(event(t + 1, T::spin, 0, (65533 + k) % 65536 + 1));
    }
    c.lines = {"repeat 2 9 50 step 1 -5 step 2 +1"};
  }
  {
    Case& c = cases.emplace_back(
        Case{"values that change late in a young run, one at a count's high byte", {}, {}});
    const std::uint32_t gate[] = {3, 3, 3, 0, 3, 0, 0, 3, 3, 3};
    const std::uint32_t count[] = {0x101, 0x102, 0x103, 0x204, 0x105, 0x106, 0x107, 0x108, 0x109, 0x110};
    for (std::uint32_t k = 0, t = 0; k < 10; ++k, t += 30) {
      c.events.push_back(event(t, T::out, 0x61, gate[k]));
      c.events.push_back(event(t + 3, T::out, 0x40, count[k] & 0xFF));
      c.events.push_back(event(t + 5, T::out, 0x40, count[k] >> 8));
    }
    c.lines = {"repeat 3 9 30 list 1 list 2-3"};
  }
  {
    Case& c = cases.emplace_back(Case{"a value that changes in a run of 64 copies ends it", {}, {}});
    for (std::uint32_t k = 0, t = 0; k < 100; ++k, t += 20) {
      c.events.push_back(event(t, T::cli, 0, 0));
      c.events.push_back(event(t + 2, T::out, 0x43, k < 80 ? 0x00 : 0x40));
      c.events.push_back(event(t + 4, T::in, 0x40, k & 0xFF));
      c.events.push_back(event(t + 6, T::sti, 0, 0));
    }
    c.lines = {"repeat 4 79 20", "repeat 4 19 20"};
  }
  {
    Case& c = cases.emplace_back(Case{"a run ends at 65536 listed values", {}, {}});
    for (std::uint32_t k = 0, t = 0; k < 70'000; ++k, t += 10)
      c.events.push_back(event(t, T::out, 0x61, k * k % 253));
    c.lines = {"repeat 1 65536 10 list 1", "repeat 1 4462 10 list 1"};
  }
  for (Case& c : cases) {
    c.events.push_back(event(c.events.back().time + 1000, T::end, 0, 0));
    std::ostringstream text;
    {
      pc::TraceWriter writer(text);
      for (const TraceEvent& e : c.events) writer.record(e);
    }
    const pc::ParsedTrace back = parse(text.str());
    ASSERT_EQ(back.events.size(), c.events.size()) << c.what;
    for (std::size_t i = 0; i < back.events.size(); ++i) {
      TraceEvent e = back.events[i];
      if (e.type == T::in) e.value = c.events[i].value;
      ASSERT_TRUE(same_event(e, c.events[i])) << c.what << ", event " << i;
    }
    std::vector<std::string> repeats;
    std::istringstream lines(text.str());
    for (std::string line; std::getline(lines, line);)
      if (const std::size_t at = line.find(" repeat "); at != std::string::npos && line[0] != '#')
        repeats.push_back(line.substr(at + 1));
    EXPECT_EQ(repeats, c.lines) << c.what;
  }
}

class RecordAndReplay : public testing_support::MachineTest {};

// A run recorded in both text forms and replayed into a fresh machine makes the same speaker
// edges, to the unit, as the run itself; each form reads back as the run's events (the values
// of the reads that repeat lines stand for aside), and the repeats take a tenth of the lines:
// the polls of waits, a glide's passes and a tone's steps at waits of no length.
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
  // A glide of raw divisors, and a tone raised at every wait of no length.
  tones::mask_interrupts();
  tones::pit_mode_square();
  for (std::uint16_t divisor = 600; divisor < 900; ++divisor) {
    tones::pit_load_divisor(divisor);
    tones::speaker_gate_on();
    tones::spin_wait(40);
  }
  tones::speaker_gate_off();
  tones::unmask_interrupts();
  for (std::uint16_t f = 2000; f < 2500; f += 5) {
    tones::tone_on(f);
    tones::wait_ms(0);
  }
  tones::tone_off();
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
  EXPECT_NE(repeats.str().find(" step 1-2 +1 list 4\n"), std::string::npos) << "the glide's divisors step";
  EXPECT_NE(repeats.str().find(" list 1-2 step 14 +5\n"), std::string::npos) << "the tone's divisors listed";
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
