// SPDX-License-Identifier: GPL-3.0-or-later
// What a bad effect file is told: each fault one line at its line and column, found before
// anything runs where the text shows it, and at the statement that meets it otherwise.
#include <gtest/gtest.h>

#include <string>

#include "pc/machine.h"
#include "pc/platform.h"
#include "program/vfx/interpreter.h"
#include "program/vfx/parser.h"

namespace {

struct Fault {
  std::string text;
  int line, column;
  std::string message;
};

void PrintTo(const Fault& f, std::ostream* out) { *out << f.text; }

std::string nested_blocks(int depth) {
  std::string text;
  for (int i = 0; i < depth; ++i) text += "repeat 1 {\n";
  text += "off\n";
  for (int i = 0; i < depth; ++i) text += "}\n";
  return text;
}

const Fault kSyntax[] = {
    {"tone", 1, 5, "expected a value, found the end of the file"},
    {"tone 1000 2000", 1, 11, "expected the end of the statement, found the number 2000"},
    {"tone 1000; tone", 1, 16, "expected a value, found the end of the file"},
    {"pulse 1000, 10, 1, 2", 1, 18, "expected the end of the statement, found `,`"},
    {"beep 100", 1, 9, "expected `,` between the values, found the end of the file"},
    {"wait (1 + 2\n\noff", 3, 1, "expected `)` to close the `(`, found `off`"},
    {"foo", 1, 1, "`foo` is not a statement"},
    {"  else { off }", 1, 3, "`else` cannot begin a statement"},
    {"{ off }", 1, 1, "expected a statement, found `{`"},
    {"off }", 1, 5, "`}` closes no block"},
    {"repeat 3 { off\n", 2, 1, "the block opened at 1:10 has no `}`"},
    {"repeat 3 off", 1, 10, "expected `{`, found `off`"},
    {"for i = 1 { off }", 1, 11, "expected `to` and the loop's last value, found `{`"},
    {"gate up", 1, 6, "`gate` takes `on` or `off`, not `up`"},
    {"if 1 { off }", 1, 6, "expected a comparison (`<`, `<=`, `>`, `>=`, `==` or `!=`), found `{`"},
    {"let x = 1 < 2", 1, 11, "a comparison goes only after `if`"},
    // Names.
    {"x = 1", 1, 1, "`x` is not declared; `let x = ...` declares it"},
    {"tone y", 1, 6, "`y` is not declared"},
    {"let x = 1\nlet x = 2", 2, 5, "`x` is already declared at 1:5"},
    {"let x = 1\nrepeat 2 { let x = 2 }", 2, 16, "`x` is already declared at 1:5"},
    {"let x = x", 1, 9, "`x` is not declared"},
    {"const c = 1\nc = 2", 2, 1, "`c` is a constant (declared at 1:7)"},
    {"let x = 1\nconst c = x + 1", 2, 11, "a constant is made of numbers and other constants only"},
    {"for i = 1 to 3 { i = 2 }", 1, 18, "`i` counts the loop at 1:5 and cannot be set"},
    {"let tone = 1", 1, 5, "`tone` is a word of the language, not a name"},
    {"tone off", 1, 6, "`off` is a word of the language, not a value"},
    {"let x = " + std::string(65, 'a'), 1, 9, "a name is at most 64 characters long"},
    // Values known before the run.
    {"let x = 1 / 0", 1, 11, "division by zero"},
    {"let x = 7\nlet y = x % (2 - 2)", 2, 11, "division by zero"},
    {"let x = 70000", 1, 9, "a number above 65535 does not fit 16 bits"},
    {"let x = 0x10000", 1, 9, "a number above 65535 does not fit 16 bits"},
    {"tone 0x", 1, 8, "0x needs hexadecimal digits after it"},
    {"tone 1000Hz", 1, 6, "a number runs into the letters after it"},
    {"ticks 256", 1, 7, "`ticks` takes 0 to 255 ticks"},
    {"ticks -1", 1, 7, "`ticks` takes 0 to 255 ticks"},
    {"for i = 1 to 5 step 3 - 3 { off }", 1, 21, "a loop's step cannot be 0"},
    // The text itself.
    {"tone 10 @ 2", 1, 9, "`@` is not a sign of the language"},
    {"tone \xC3\xA9", 1, 6, "a character past ASCII goes only in a comment"},
    {"off\n\xFF", 2, 1, "the file is not UTF-8 text (byte 0xFF)"},
    {"# caf\xC3\xA9 \xC3\x28", 1, 8, "the file is not UTF-8 text (byte 0xC3)"},
    {"# \xED\xA0\x80 a surrogate", 1, 3, "the file is not UTF-8 text (byte 0xED)"},
    {"# \xC3\xA9\x07", 1, 4, "a control character (0x07) is not text"},
    {std::string("tone 1\0", 7), 1, 7, "a control character (0x00) is not text"},
    {nested_blocks(33), 33, 10, "blocks nest at most 32 deep"},
    {"tone " + std::string(40, '(') + "1" + std::string(40, ')'), 1, 38, "the value is nested too deeply"},
    {"tone " + std::string(40, '-') + "1", 1, 37, "the value is nested too deeply"},
};

class SyntaxFault : public ::testing::TestWithParam<Fault> {};

TEST_P(SyntaxFault, IsOneLineAtItsPlace) {
  const Fault& f = GetParam();
  try {
    vfx::parse(f.text);
    ADD_FAILURE() << "no error";
  } catch (const vfx::SyntaxError& e) {
    EXPECT_EQ(e.what(), f.message);
    EXPECT_EQ(e.at().line, f.line);
    EXPECT_EQ(e.at().column, f.column);
  }
}

INSTANTIATE_TEST_SUITE_P(Vfx, SyntaxFault, ::testing::ValuesIn(kSyntax));

TEST(VfxSyntax, MessagesAreOneLineOfPrintableText) {
  for (const Fault& f : kSyntax)
    for (const char c : f.message) EXPECT_TRUE(c >= 0x20 && c < 0x7F) << f.message;
}

// What the text may hold around the statements.
TEST(VfxSyntax, TakesCommentsBlanksAndLineEndsOfEveryKind) {
  const char* const texts[] = {
      "",
      "\xEF\xBB\xBF# a byte-order mark first\noff",
      "# caf\xC3\xA9, \xE2\x99\xAA, \xF0\x9F\x94\x8A in a comment\r\noff\r\n",
      "repeat 2 { tone 100; wait 1; off }",
      "if 1 < 2 {\n  off\n}\nelse {\n  off\n}",
      "if 1 < 2 { off } else if 2 < 3 { off } else { off }",
      "tone (1000 +\n      200)",
      "\t\n\n;;off;;\n",
      "let A_1 = 0xFFFF\nlet b2 = 65535 + A_1",
  };
  for (const char* text : texts) EXPECT_NO_THROW(vfx::parse(text)) << text;
}

struct RunFault {
  std::string text;
  int line, column;
  std::string message;
};

void PrintTo(const RunFault& f, std::ostream* out) { *out << f.text; }

const RunFault kRun[] = {
    {"let z = 0\nlet x = 5 / z", 2, 11, "division by zero"},
    {"let z = 0\nrepeat 2 { tone 1000 % z }", 2, 22, "division by zero"},
    {"let t = 300\nticks t", 2, 1, "`ticks` takes 0 to 255 ticks, not 300"},
    {"let t = 0\nticks t - 1", 2, 1, "`ticks` takes 0 to 255 ticks, not -1"},
    {"let s = 0\nfor i = 1 to 3 step s { off }", 2, 1, "a loop's step cannot be 0"},
};

class RunTimeFault : public ::testing::TestWithParam<RunFault> {};

TEST_P(RunTimeFault, StopsTheRunAtTheStatement) {
  const RunFault& f = GetParam();
  pc::Machine machine;
  pc::Bind bind(machine);
  const vfx::Program program = vfx::parse(f.text);
  try {
    vfx::run(program);
    ADD_FAILURE() << "no error";
  } catch (const vfx::RunError& e) {
    EXPECT_EQ(e.what(), f.message);
    EXPECT_EQ(e.at().line, f.line);
    EXPECT_EQ(e.at().column, f.column);
  }
}

INSTANTIATE_TEST_SUITE_P(Vfx, RunTimeFault, ::testing::ValuesIn(kRun));

// A run stops at the first statement past a bound, with one line naming it; the bound of
// time holds on every processor and counts from the run's start.
TEST(VfxBounds, StepsAndVirtualTimeStopTheRunWhereTheyPass) {
  struct Case {
    const char* text;
    vfx::Limits limits;
    int line;
    const char* message;
  };
  const Case cases[] = {
      {"repeat 1000 {\n  repeat 1000 {\n    let x = 1\n  }\n}",
       {.steps = 10'000},
       3,
       "the effect runs past its bound of 10,000 steps"},
      {"repeat 0 {\n  off\n}\nrepeat 65535 { }",
       {.steps = 20'000},
       4,
       "the effect runs past its bound of 20,000 steps"},
      {"tone 440\nrepeat 100 {\n  wait 1000\n}",
       {.time = pc::from_ms(5'500)},
       3,
       "the effect runs past its bound of 5,500 ms of virtual time"},
      {"mask\nrepeat 20000 {\n  spin 0\n}",
       {.time = pc::from_ms(10'000)},
       3,
       "the effect runs past its bound of 10,000 ms of virtual time"},
  };
  for (const Case& c : cases) {
    for (const pc::CpuPreset& cpu : pc::cpu_presets()) {
      pc::Machine machine(cpu);
      pc::Bind bind(machine);
      machine.idle(pc::from_ms(1234));
      const pc::VTime start = machine.now();
      try {
        vfx::run(vfx::parse(c.text), c.limits);
        ADD_FAILURE() << c.text << " ran to its end on " << cpu.name;
      } catch (const vfx::RunError& e) {
        const bool of_time = c.limits.time != vfx::Limits{}.time;
        EXPECT_EQ(e.what(), std::string(c.message) + (of_time ? " on " + std::string(cpu.name) : ""))
            << cpu.name;
        EXPECT_EQ(e.at().line, c.line) << c.text;
        if (of_time) {
          EXPECT_GT(machine.now() - start, c.limits.time) << cpu.name;
          EXPECT_LT(machine.now() - start, c.limits.time + pc::from_ms(1'000)) << cpu.name;
        }
      }
    }
  }
}

TEST(VfxBounds, TenMinutesOfVirtualTimeByDefault) {
  pc::Machine machine;
  pc::Bind bind(machine);
  // A wait of 60000 lasts 59,991 ms: the wait counts 2386 timer counts a millisecond.
  const vfx::Program program = vfx::parse("repeat 9 {\n  wait 60000\n}\nwait 60000\nwait 60000");
  try {
    vfx::run(program);
    ADD_FAILURE() << "no error";
  } catch (const vfx::RunError& e) {
    EXPECT_EQ(e.what(),
              std::string("the effect runs past its bound of 10 minutes of virtual time on 486dx2-66"));
    EXPECT_EQ(e.at().line, 5);
    EXPECT_GT(machine.now(), pc::from_ms(600'000));
  }
}

}  // namespace

// A glide's passes may run on the machine's devices; near a bound they run for real, so that
// a run stops where it stops with every pass run for real, at the same statement and time.
// The bound of time lies between two of the machine's sync points, where a run of passes on
// the devices could go past it.
TEST(VfxBounds, AGlideStopsAtABoundWhereItsPassesRunForRealStop) {
  const vfx::Program glide = vfx::parse(
      "mask\nsquare\nlet d = 100\nrepeat 60000 {\n  load d\n  gate on\n  spin 3000\n  d = d + 1\n}");
  const vfx::Limits bounds[] = {{.time = pc::from_ms(1'502)}, {.steps = 100'003}};
  for (const vfx::Limits& limits : bounds) {
    for (const pc::CpuPreset& cpu : pc::cpu_presets()) {
      pc::VTime stopped[2] = {0, 0};
      int line[2] = {0, 0};
      for (const bool fast : {true, false}) {
        pc::Machine machine(cpu);
        pc::Bind bind(machine);
        machine.set_fast_forward(fast);
        try {
          vfx::run(glide, limits);
        } catch (const vfx::RunError& e) {
          line[fast] = e.at().line;
          stopped[fast] = machine.now();
        }
      }
      EXPECT_GT(stopped[false], 0u) << cpu.name;
      EXPECT_EQ(stopped[true], stopped[false]) << cpu.name;
      EXPECT_EQ(line[true], line[false]) << cpu.name;
    }
  }
}
