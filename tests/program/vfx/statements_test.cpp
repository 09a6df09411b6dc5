// SPDX-License-Identifier: GPL-3.0-or-later
// What each statement does to the ports, the language's 16-bit arithmetic and comparisons
// seen through the divisors it loads, its loops' counts, and the silence an effect ends in.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc/platform.h"
#include "program/vfx/interpreter.h"
#include "program/vfx/parser.h"
#include "support/machine_fixture.h"

namespace {

using pc::TraceEvent;

class VfxStatements : public testing_support::MachineTest {
 protected:
  void run(const std::string& text) { vfx::run(vfx::parse(text)); }

  // Port writes, with port 0x61's bits 4-7 (read back as the hardware gave them) left out.
  std::vector<PortWrite> port_writes() const {
    std::vector<PortWrite> w = writes();
    for (PortWrite& p : w)
      if (p.port == 0x61) p.value &= 0x0F;
    return w;
  }

  // The divisors loaded into counter 2, low byte then high.
  std::vector<std::uint16_t> loads() const {
    std::vector<std::uint16_t> out;
    const std::vector<PortWrite> w = writes();
    for (std::size_t i = 0; i + 1 < w.size(); ++i)
      if (w[i].port == 0x42 && w[i + 1].port == 0x42) {
        out.push_back(static_cast<std::uint16_t>(w[i].value | w[i + 1].value << 8));
        ++i;
      }
    return out;
  }

  std::vector<std::uint32_t> spins() const {
    std::vector<std::uint32_t> out;
    for (const TraceEvent& e : log_.events)
      if (e.type == TraceEvent::Type::spin) out.push_back(e.value);
    return out;
  }
};

TEST_F(VfxStatements, EachWritesThePortsItsPrimitiveWrites) {
  struct Case {
    const char* text;
    std::vector<PortWrite> writes;
  };
  const std::vector<Case> cases = {
      {"divisor 1193", {{0x43, 0xB6}, {0x42, 0xA9}, {0x42, 0x04}}},
      {"load 0x1234", {{0x42, 0x34}, {0x42, 0x12}}},
      {"load 0", {{0x42, 0x00}, {0x42, 0x00}}},
      {"square", {{0x43, 0xB6}}},
      {"gate on\ngate off", {{0x61, 0x07}, {0x61, 0x04}}},
      // From silence: the gate, the control word and the divisor; ended, the gate closes.
      {"tone 1000", {{0x61, 0x07}, {0x43, 0xB6}, {0x42, 0xA9}, {0x42, 0x04}, {0x61, 0x04}}},
      {"tone 1000\ntone 2000\noff",
       {{0x61, 0x07}, {0x43, 0xB6}, {0x42, 0xA9}, {0x42, 0x04}, {0x42, 0x54}, {0x42, 0x02}, {0x61, 0x04}}},
      {"tone 18\ntone 0", {}},
      {"tone -1\noff", {{0x61, 0x07}, {0x43, 0xB6}, {0x42, 18}, {0x42, 0}, {0x61, 0x04}}},
      {"off", {{0x61, 0x04}}},
  };
  for (const Case& c : cases) {
    log_.events.clear();
    run(c.text);
    EXPECT_EQ(port_writes(), c.writes) << c.text;
  }
}

// Every effect ends with the speaker silent and interrupts enabled: where its statements left
// the gate open or interrupts masked, one more access closes or enables them; else none.
TEST_F(VfxStatements, AnEffectEndsSilentWithInterruptsEnabled) {
  struct Case {
    const char* text;
    std::size_t gate_writes;
    bool closes_at_end;
  };
  const Case cases[] = {
      {"gate on", 2, true},         {"tone 500", 2, true},
      {"pulse 500, 2, 0", 2, true}, {"tone 500\noff", 2, false},
      {"pulse 500, 2", 2, false},   {"pulse 500, 2, 7", 2, false},
      {"beep 300, 200", 4, false},  {"gate on\ngate off", 2, false},
      {"pulse 10, 2, 0", 0, false}, {"divisor 100\nspin 9", 0, false},
  };
  for (const Case& c : cases) {
    log_.events.clear();
    run(c.text);
    const std::vector<PortWrite> w = port_writes();
    std::vector<PortWrite> gate;
    for (const PortWrite& p : w)
      if (p.port == 0x61) gate.push_back(p);
    EXPECT_EQ(gate.size(), c.gate_writes) << c.text;
    EXPECT_EQ(machine_.speaker_level(), false) << c.text;
    if (!gate.empty()) {
      EXPECT_EQ(gate.back().value & 3, 0) << c.text;
    }
    if (c.closes_at_end) {
      EXPECT_EQ(w.back().port, 0x61) << c.text;
    }
  }
  for (const char* text : {"mask", "mask\nspin 5", "mask\nunmask\nmask"}) {
    run(text);
    EXPECT_TRUE(machine_.interrupts_enabled()) << text;
  }
  log_.events.clear();
  run("mask\nunmask");
  std::size_t enables = 0;
  for (const TraceEvent& e : log_.events) enables += e.type == TraceEvent::Type::sti;
  EXPECT_EQ(enables, 1u) << "an effect that unmasks itself is not unmasked again";
}

// The operators on signed 16-bit words, folded by the parser where both sides are numbers
// and worked out by the run where they are variables: the same results both ways.
TEST_F(VfxStatements, ArithmeticWrapsAsSixteenBitWordsBothFoldedAndRun) {
  struct Case {
    const char* left;
    const char* op;
    const char* right;
    std::uint16_t result;
  };
  const Case cases[] = {
      {"32767", "+", "1", 0x8000},   {"65535", "+", "1", 0},       {"0", "-", "1", 0xFFFF},
      {"300", "*", "300", 24464},    {"-300", "*", "300", 41072},  {"-7", "/", "2", 0xFFFD},
      {"-7", "%", "2", 0xFFFF},      {"7", "%", "-2", 1},          {"7", "/", "-2", 0xFFFD},
      {"-32768", "/", "-1", 0x8000}, {"-32768", "%", "-1", 0},     {"40000", "/", "2", 52768},
      {"0xFFFF", "*", "0xFFFF", 1},  {"-32768", "-", "1", 0x7FFF},
  };
  for (const Case& c : cases) {
    const std::string folded = std::string("load ") + c.left + " " + c.op + " " + c.right;
    const std::string variables =
        std::string("let a = ") + c.left + "\nlet b = " + c.right + "\nload a " + c.op + " b";
    for (const std::string& text : {folded, variables}) {
      log_.events.clear();
      run(text);
      EXPECT_EQ(loads(), std::vector<std::uint16_t>{c.result}) << text;
    }
  }
  log_.events.clear();
  run("let x = 3\nload 2 + x * 4\nload (2 + x) * 4\nload 10 - x - 3\nload 100 / x / 5\nload - -x\nload -x");
  EXPECT_EQ(loads(), (std::vector<std::uint16_t>{14, 20, 4, 6, 3, 0xFFFD}));
}

TEST_F(VfxStatements, ComparisonsAreSigned) {
  struct Case {
    const char* condition;
    bool holds;
  };
  const Case cases[] = {{"x < 6", true},      {"x < 5", false},      {"x <= 5", true},  {"x > 5", false},
                        {"x >= 5", true},     {"x == 5", true},      {"x != 5", false}, {"40000 < 0", true},
                        {"-1 > 65534", true}, {"x * 7000 < 0", true}};
  for (const Case& c : cases) {
    log_.events.clear();
    run(std::string("let x = 5\nif ") + c.condition + " {\n  load 1\n} else {\n  load 2\n}");
    EXPECT_EQ(loads(), std::vector<std::uint16_t>{static_cast<std::uint16_t>(c.holds ? 1 : 2)})
        << c.condition;
  }
  log_.events.clear();
  run("for i = 1 to 4 {\n  if i == 1 { load 10 } else if i < 3 { load 20 } else if i == 3 { load 30 }\n}");
  EXPECT_EQ(loads(), (std::vector<std::uint16_t>{10, 20, 30}));
  // However long a chain of else ifs, it nests no deeper.
  std::string chain = "let x = 1500\nif x == 0 { load 0 }";
  for (int k = 1; k < 2000; ++k)
    chain += "\nelse if x == " + std::to_string(k) + " { load " + std::to_string(k) + " }";
  log_.events.clear();
  run(chain + "\nelse { load 9 }");
  EXPECT_EQ(loads(), std::vector<std::uint16_t>{1500});
}

TEST_F(VfxStatements, LoopsRunTheirCountsAndTheirCountersNeverWrap) {
  struct Case {
    const char* text;
    std::vector<std::uint16_t> loads;
  };
  const std::vector<Case> cases = {
      {"repeat 0 { load 1 }", {}},
      {"repeat 3 { load 7 }", {7, 7, 7}},
      {"for i = 10 to 1 step -3 { load i }", {10, 7, 4, 1}},
      {"for i = 1 to 0 { load i }", {}},
      {"for i = 5 to 5 { load i }", {5}},
      {"for i = 1 to 5 step -1 { load i }", {}},
      {"for i = 32760 to 32767 step 5 { load i }", {32760, 32765}},
      {"for i = -32768 to 32767 step 32767 { load i }", {0x8000, 0xFFFF, 32766}},
      {"let n = 2\nfor i = n to n * 2 { load i\nn = 100 }", {2, 3, 4}},
      {"let d = 1\nrepeat 3 { load d\nd = d + 1 }", {1, 2, 3}},
      {"repeat 3 {\n  let d = 1\n  load d\n  d = d + 1\n}", {1, 1, 1}},
      {"const base = 4000\nconst stride = 0 - 250\nfor k = 0 to 2 { load base + k * stride }",
       {4000, 3750, 3500}},
  };
  for (const Case& c : cases) {
    log_.events.clear();
    run(c.text);
    EXPECT_EQ(loads(), c.loads) << c.text;
  }
  // A count is read as unsigned: -1 is 65535 passes.
  log_.events.clear();
  run("let n = 0\nrepeat -1 { n = n + 1 }\nload n");
  EXPECT_EQ(loads(), std::vector<std::uint16_t>{65535});
}

TEST_F(VfxStatements, CountDownsRunTheirCountZeroBeing65536) {
  run("spin 1\nspin 65535\nspin 0\nspin -2\nlet s = 10\nspin s - 10");
  EXPECT_EQ(spins(), (std::vector<std::uint32_t>{1, 65535, 65536, 65534, 65536}));
}

}  // namespace
