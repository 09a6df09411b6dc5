// SPDX-License-Identifier: GPL-3.0-or-later
// The AsseMbler effects' port sequences, counts and lengths, run traced.
#include "program/effects/assembler.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "pc/console.h"
#include "pc/platform.h"
#include "program/shell/program.h"
#include "session/traced.h"
#include "support/speaker_steps.h"

namespace {

using pc::TraceEvent;
using testing_support::SpeakerStep;
using testing_support::SpeakerSteps;
using Divisors = std::vector<std::uint16_t>;

// One routine run as the menu would start it on a freshly started demo, fully traced.
struct RoutineRun {
  pc::TraceSummary summary;
  SpeakerSteps steps;
  bool interrupts_enabled_after = false;
  bool gate_closed_after = false;
  std::uint32_t ticks = 0;  // clock ticks the BIOS counted during the run
  std::string output;       // what went to standard output, redirected
};

// Standard output redirected into a pipe that is never flushed: the bytes stay pending.
class RedirectedOutput {
 public:
  RedirectedOutput() {
    if (::pipe(fds_) != 0) throw std::runtime_error("no pipe");
    console_.emplace(fds_[1]);
  }
  ~RedirectedOutput() {
    ::close(fds_[0]);
    ::close(fds_[1]);
  }
  pc::Console& console() { return *console_; }

 private:
  int fds_[2] = {-1, -1};
  std::optional<pc::Console> console_;
};

RoutineRun run(effects::Routine routine, const pc::CpuPreset& cpu = pc::default_cpu()) {
  pc::Machine machine(cpu);
  pc::Bind bind(machine);
  RedirectedOutput output;
  machine.set_console(&output.console());
  shell::start_up();
  RoutineRun result;
  pc::SummaryCounter counter;
  pc::TraceTee tee;
  tee.add(&counter);
  tee.add(&result.steps);
  const std::uint32_t ticks_before = machine.ticks();
  session::run_traced(machine, routine, tee);
  result.summary = counter.summary();
  result.interrupts_enabled_after = machine.interrupts_enabled();
  result.gate_closed_after = (machine.bus_in(0x61) & 3) == 0;
  result.ticks = machine.ticks() - ticks_before;
  result.output = output.console().pending();
  return result;
}

// `count` divisors from `first` in steps of `step`, wrapping as 16-bit values.
Divisors ramp(int first, int step, int count) {
  Divisors d;
  for (int i = 0; i < count; ++i) d.push_back(static_cast<std::uint16_t>(first + i * step));
  return d;
}
Divisors interleave(const Divisors& a, const Divisors& b) {
  Divisors d;
  for (std::size_t i = 0; i < a.size() || i < b.size(); ++i) {
    if (i < a.size()) d.push_back(a[i]);
    if (i < b.size()) d.push_back(b[i]);
  }
  return d;
}
Divisors operator+(Divisors a, const Divisors& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
Divisors times(int n, const Divisors& d) {
  Divisors result;
  for (int i = 0; i < n; ++i) result = result + d;
  return result;
}
Divisors slice(const Divisors& d, std::size_t from, std::size_t count) {
  return Divisors(d.begin() + static_cast<std::ptrdiff_t>(from),
                  d.begin() + static_cast<std::ptrdiff_t>(from + count));
}

struct Figures {
  const char* name;
  effects::Routine routine;
  std::uint64_t control_words;
  std::uint64_t divisor_loads;
  std::uint64_t spin_iterations;
  bool masked;
  std::uint64_t gate_opens;  // every pulsed pass opens and closes it, a glide once
};

// "BOmb" starts with 540 tone_on calls: the first, from silence, opens the gate and writes its
// own control word, and each loads a divisor; tone_off closes the gate once.
const Figures kFigures[] = {
    {"Arcade1", effects::fx_arcade1, 7, 280, 18'643'000, false, 280},
    {"Bees", effects::fx_bees, 2, 3500, 9'953'000, true, 3500},
    {"Deadbird", effects::fx_deadbird, 0, 660, 4'041'740, true, 660},
    {"DownUp", effects::fx_downup, 2, 10000, 4'000'000, true, 2},
    {"Echos", effects::fx_echos, 7, 735, 14'920'500, true, 735},
    {"Fart", effects::fx_fart, 0, 70, 445'725, true, 70},
    {"FIrE", effects::fx_fire, 3, 10000, 3'880'000, true, 3},
    {"High", effects::fx_high, 8, 200, 8'600'000, true, 200},
    {"Motors", effects::fx_motors, 0, 570, 14'324'006, true, 570},
    {"Pulse", effects::fx_pulse, 960, 384'000, 15'360'000, true, 960},
    {"Ringing", effects::fx_ringing, 72, 72, 0, true, 3},
    {"Siren", effects::fx_siren, 1, 140'000, 1'260'000, true, 1},
    {"Wars", effects::fx_wars, 23, 32'900, 12'355'000, true, 23},
    {"BOmb", effects::fx_bomb, 3 + 1, 7400 + 540, 2'400'000, false, 3 + 1},
    {"Arcade2", effects::fx_arcade2, 8, 300, 11'615'200, true, 300},
    {"BLoop", effects::fx_bloop, 1, 7000, 11'200'000, false, 1},
    {"Beep3", effects::fx_beep3, 0, 0, 0, false, 0},
};

TEST(Assembler, SummaryFiguresOfEveryRoutine) {
  for (const Figures& f : kFigures) {
    SCOPED_TRACE(f.name);
    const RoutineRun r = run(f.routine);
    EXPECT_EQ(r.summary.control_words, f.control_words);
    EXPECT_EQ(r.summary.divisor_loads, f.divisor_loads);
    EXPECT_EQ(r.summary.spin_iterations, f.spin_iterations);
    EXPECT_EQ(r.summary.masked, f.masked);
    EXPECT_EQ(r.summary.gate_opens, f.gate_opens);
    EXPECT_EQ(r.summary.gate_closes, f.gate_opens);
    EXPECT_TRUE(r.gate_closed_after);
    EXPECT_TRUE(r.interrupts_enabled_after);
    EXPECT_EQ(r.output, f.routine == effects::fx_beep3 ? "\a" : "");
    if (f.masked) {
      EXPECT_EQ(r.steps.first, TraceEvent::Type::cli) << "masking is the first step";
      EXPECT_EQ(r.steps.last, TraceEvent::Type::sti) << "unmasking is the last step";
    }
  }
}

TEST(Assembler, ItemTableNamesEveryRoutine) {
  for (const effects::Item& item : effects::assembler_items()) {
    const auto figures = std::find_if(std::begin(kFigures), std::end(kFigures),
                                      [&](const Figures& f) { return f.routine == item.routine; });
    ASSERT_NE(figures, std::end(kFigures)) << item.routine_name;
    EXPECT_EQ(item.label,
              "  " + std::string(figures->name) + std::string(9 - std::strlen(figures->name), ' '));
  }
}

TEST(Assembler, Arcade1StepsDownThenUpWithItsPauses) {
  const RoutineRun r = run(effects::fx_arcade1);
  EXPECT_EQ(r.steps.divisors(), times(3, ramp(1000, 50, 40)) + times(4, ramp(3500, -50, 40)));
  std::vector<std::uint32_t> pauses;
  for (std::uint32_t spin : r.steps.of(SpeakerStep::Kind::spin))
    if (spin != 65000) pauses.push_back(spin);
  EXPECT_EQ(pauses, (std::vector<std::uint32_t>{60000, 1000, 60000, 1000, 60000, 1000, 64000, 1000, 64000,
                                                1000, 64000, 1000, 64000, 1000}));
}

TEST(Assembler, BeesWrapsItsLowSequenceAndRestartsEachCycle) {
  const Divisors d = run(effects::fx_bees).steps.divisors();
  ASSERT_EQ(d.size(), 3500u);
  EXPECT_EQ(slice(d, 0, 400), interleave(ramp(7000, -30, 200), ramp(2527, -30, 200)));
  EXPECT_EQ(d[169], 7) << "B at pass 170";
  EXPECT_EQ(d[171], 65513) << "B at pass 172";
  for (const std::size_t cycle : {400u, 800u}) {
    EXPECT_EQ(slice(d, cycle, 400), ramp(2000, -15, 400));
    EXPECT_EQ(d[cycle + 133], 5);
    EXPECT_EQ(d[cycle + 134], 65526);
    EXPECT_EQ(d[cycle + 399], 61551);
  }
  EXPECT_EQ(slice(d, 1200, 300), interleave(ramp(1000, 12, 150), ramp(2544, 12, 150)));
  EXPECT_EQ(d[1499], 4332);
  EXPECT_EQ(slice(d, 1500, 1000), slice(d, 2500, 1000));
  EXPECT_EQ(slice(d, 1500, 1000), interleave(ramp(1000, 12, 500), ramp(2544, 12, 500)));
  EXPECT_EQ(d[3499], 8532);
}

TEST(Assembler, DeadbirdCarriesItsPairAcrossPhasesAndShrinksItsGaps) {
  const RoutineRun r = run(effects::fx_deadbird);
  const Divisors d = r.steps.divisors();
  ASSERT_EQ(d.size(), 660u);
  // Each value steps from its sequence's previous one by the step of the phase that played it.
  const std::size_t phase_end[] = {190, 340, 490, 660};
  const int step[] = {-40, -35, -4, -40};
  for (std::size_t i = 2; i < d.size(); ++i) {
    const std::size_t played = i - 2;
    const std::size_t phase = static_cast<std::size_t>(
        std::upper_bound(std::begin(phase_end), std::end(phase_end), played) - std::begin(phase_end));
    ASSERT_EQ(d[i], static_cast<std::uint16_t>(d[played] + step[phase])) << "pass " << i + 1;
  }
}

TEST(Assembler, RunningGapsOfDeadbirdFartAndMotors) {
  auto waits = [](const Divisors& d) { return std::vector<std::uint32_t>(d.begin(), d.end()); };
  EXPECT_EQ(run(effects::fx_deadbird).steps.off_waits(),
            waits(ramp(6998, -2, 190) + ramp(1998, -2, 150) + ramp(3490, -10, 150) + ramp(3998, -2, 170)));
  const RoutineRun fart = run(effects::fx_fart);
  EXPECT_EQ(fart.steps.off_waits(), waits(ramp(1885, -15, 70)));

  const RoutineRun motors_run = run(effects::fx_motors);
  for (const RoutineRun* r : {&fart, &motors_run}) {
    const Divisors d = r->steps.divisors();
    for (std::size_t i = 2; i < d.size(); ++i) ASSERT_EQ(d[i], d[i % 2]) << "the pair keeps its two values";
  }
  const std::vector<std::uint32_t> motors = motors_run.steps.off_waits();
  ASSERT_EQ(motors.size(), 570u);
  EXPECT_EQ(motors[48], 100u);
  EXPECT_EQ(motors[49], 65536u) << "pass 50 counts down from 0";
  EXPECT_EQ(std::vector<std::uint32_t>(motors.begin() + 50, motors.begin() + 70),
            waits(ramp(65436, -100, 20)));
  EXPECT_EQ(motors[70], 3000u) << "phase 2 lowers its gap after the wait";
  EXPECT_EQ(motors[569], 505u);
}

TEST(Assembler, GlidesOfDownUpFireAndBLoop) {
  EXPECT_EQ(run(effects::fx_downup).steps.divisors(), ramp(100, 1, 5000) + ramp(5100, -1, 5000));

  const Divisors fire = run(effects::fx_fire).steps.divisors();
  EXPECT_EQ(fire, times(2, ramp(1, 1, 2000)) + ramp(200, 1, 6000));
  EXPECT_EQ(fire[0], 1);
  EXPECT_EQ(fire[2000], 1);
  EXPECT_EQ(std::count(fire.begin(), fire.end(), 0), 0);

  const RoutineRun bloop = run(effects::fx_bloop);
  EXPECT_EQ(bloop.steps.divisors(), ramp(7000, -1, 7000));
  EXPECT_EQ(bloop.steps.divisors().back(), 1);
  const std::vector<std::uint32_t> spins = bloop.steps.of(SpeakerStep::Kind::spin);
  EXPECT_TRUE(std::all_of(spins.begin(), spins.end(), [](std::uint32_t s) { return s == 800; }));
}

TEST(Assembler, EchosAndHighRepeatIdenticalCyclesWithWrappedB) {
  const Divisors echos = run(effects::fx_echos).steps.divisors();
  ASSERT_EQ(echos.size(), 735u);
  const Divisors echo_cycle = interleave(ramp(7000, -80, 53), ramp(2760, -80, 52));
  EXPECT_EQ(echo_cycle[2 * 35 + 1], 65496) << "B's 36th value";
  EXPECT_EQ(echo_cycle.back(), 2840);
  for (std::size_t cycle = 1; cycle < 7; ++cycle)
    EXPECT_EQ(slice(echos, cycle * 105, 105), echo_cycle) << cycle;

  const Divisors high = run(effects::fx_high).steps.divisors();
  ASSERT_EQ(high.size(), 200u);
  const Divisors high_b{180, 140, 100, 60, 20, 65516, 65476, 65436, 65396, 65356, 65316, 65276};
  for (std::size_t cycle = 1; cycle < 8; ++cycle)
    EXPECT_EQ(slice(high, cycle * 25, 25), interleave(ramp(700, -40, 13), high_b)) << cycle;
}

TEST(Assembler, PulseSirenAndWarsSequences) {
  const Divisors pulse_round =
      times(60, ramp(50, 1, 450)) + times(60, ramp(200, 1, 350)) + times(40, ramp(210, 1, 400));
  EXPECT_EQ(run(effects::fx_pulse).steps.divisors(), times(6, pulse_round));

  const RoutineRun siren = run(effects::fx_siren);
  EXPECT_EQ(siren.steps.divisors(), times(20, ramp(500, 1, 3500) + ramp(4000, -1, 3500)));
  const std::vector<std::uint32_t> on = siren.steps.of(SpeakerStep::Kind::spin);
  ASSERT_EQ(on.size(), 140'000u);
  EXPECT_EQ(on[3499], 12u);
  EXPECT_EQ(on[3500], 6u) << "back up in pitch at half the on count";

  const Divisors wars = run(effects::fx_wars).steps.divisors();
  ASSERT_EQ(wars.size(), 32'900u);
  EXPECT_EQ(slice(wars, 0, 6000), interleave(ramp(1, 10, 3000), ramp(63870, 10, 3000)));
  EXPECT_EQ(wars[333], 65530) << "B's 167th value";
  EXPECT_EQ(wars[335], 4) << "B's 168th value, pass 336";
  EXPECT_EQ(wars[5998], 29991);
  EXPECT_EQ(wars[5999], 28324);
  EXPECT_EQ(slice(wars, 6000, 8000), times(16, ramp(1, 1, 500)));
  EXPECT_EQ(slice(wars, 14000, 6900),
            ramp(1, 1, 1900) + ramp(1, 1, 1800) + ramp(1, 1, 1400) + ramp(1, 1, 1800));
  const Divisors phase7 = slice(wars, 20900, 6000);
  EXPECT_EQ(phase7, interleave(ramp(41000, -130, 3000), ramp(50000, -130, 3000)));
  EXPECT_EQ(phase7[5998], 44346);
  EXPECT_EQ(phase7[5999], 53346);
  const Divisors phase8 = slice(wars, 26900, 6000);
  EXPECT_EQ(phase8[1], 300);
  EXPECT_EQ(phase8[2], 65487);
  EXPECT_EQ(phase8[13], 0) << "B's seventh value, pass 14";
  EXPECT_EQ(phase8[15], 65486);
  EXPECT_EQ(phase8[5998], 46659);
  EXPECT_EQ(phase8[5999], 46958);
}

TEST(Assembler, Arcade2RunsThroughZeroIntoTheDrone) {
  const Divisors d = run(effects::fx_arcade2).steps.divisors();
  ASSERT_EQ(d.size(), 300u);
  EXPECT_EQ(slice(d, 0, 160), times(4, ramp(100, 50, 40)));
  for (std::size_t sweep = 0; sweep < 4; ++sweep) {
    const std::size_t start = 160 + 35 * sweep;
    EXPECT_EQ(slice(d, start, 35), ramp(1000, -50, 35)) << sweep;
    EXPECT_EQ(d[start + 20], 0) << "pass 21";
    EXPECT_EQ(d[start + 34], 64836);
  }
}

TEST(Assembler, BombWhistlesDownTo705ThenGlidesFromSilence) {
  const RoutineRun r = run(effects::fx_bomb);
  const std::vector<std::uint32_t> tones = r.steps.of(SpeakerStep::Kind::tone_on);
  const Divisors expected = ramp(3400, -5, 540);
  EXPECT_EQ(tones, std::vector<std::uint32_t>(expected.begin(), expected.end()));
  EXPECT_EQ(tones.back(), 705u);
  EXPECT_EQ(std::count(tones.begin(), tones.end(), 700u), 0);

  const auto& steps = r.steps.steps;
  const auto last_tone = std::find_if(steps.rbegin(), steps.rend(), [](const SpeakerStep& s) {
                           return s.kind == SpeakerStep::Kind::tone_on;
                         }).base();
  using K = SpeakerStep::Kind;
  const std::vector<SpeakerStep> raw_start(last_tone + 1, last_tone + 5);
  EXPECT_EQ(raw_start, (std::vector<SpeakerStep>{
                           {K::gate_close, 0}, {K::control_word, 0xB6}, {K::divisor, 1}, {K::gate_open, 0}}))
      << "the whistle's divisor, then silence before the first glide";
  EXPECT_EQ(slice(r.steps.divisors(), 540, 7400), times(2, ramp(1, 1, 1700)) + ramp(100, 1, 4000));
}

constexpr double kTickUnits = 65536.0 * pc::kUnitsPerPitClock;

TEST(Assembler, RingingAlternatesTwoTonesEachUnderItsOwnControlWord) {
  const RoutineRun r = run(effects::fx_ringing);
  EXPECT_EQ(r.steps.divisors(), times(36, Divisors{2000, 1600}));
  using K = SpeakerStep::Kind;
  K previous = K::gate_close;
  for (const SpeakerStep& s : r.steps.steps) {
    if (s.kind == K::divisor) {
      EXPECT_EQ(previous, K::control_word);
    }
    previous = s.kind;
  }
  EXPECT_EQ(r.ticks, 162u) << "the BIOS service counts every tick although the routine masks";
}

pc::VTime untraced_length(effects::Routine routine, const pc::CpuPreset& cpu) {
  pc::Machine machine(cpu);
  pc::Bind bind(machine);
  shell::start_up();
  const pc::VTime start = machine.now();
  routine();
  return machine.now() - start;
}

// Count-downs are processor steps: the raw effects follow the processor's speed, "Ringing"
// follows the clock tick.
TEST(Assembler, ProcessorTimedLengthsFollowTheCpuAndRingingDoesNot) {
  for (const pc::CpuPreset& cpu : pc::cpu_presets()) {
    SCOPED_TRACE(cpu.name);
    for (const Figures& f : kFigures) {
      if (f.routine == effects::fx_ringing || f.routine == effects::fx_bomb || f.routine == effects::fx_beep3)
        continue;
      const double spin_time = static_cast<double>(cpu.spin(static_cast<std::uint32_t>(f.spin_iterations)));
      const double ports = static_cast<double>(f.divisor_loads * 6 * cpu.port_out());
      const double length = static_cast<double>(untraced_length(f.routine, cpu));
      EXPECT_GT(length, spin_time) << f.name;
      EXPECT_LT(length, (spin_time + ports) * 1.01) << f.name;
    }
    const double ticks = static_cast<double>(untraced_length(effects::fx_ringing, cpu)) / kTickUnits;
    EXPECT_GT(ticks, 161.0);
    EXPECT_LE(ticks, 162.0);
  }
}

TEST(Assembler, Beep3LeavesTheBellToTheConsole) {
  pc::Machine machine;
  pc::Bind bind(machine);
  shell::start_up();
  pc::TraceLog log;
  session::run_traced(machine, effects::fx_beep3, log);
  const pc::TraceSummary s = pc::summarize(log.events);
  EXPECT_EQ(s.bios_gate_opens, 1u) << "the console device beeps";
  EXPECT_EQ(s.bios_gate_closes, 1u);
  EXPECT_EQ(s.bios_control_words, 1u);
  EXPECT_EQ(s.bios_divisor_loads, 1u);
  EXPECT_EQ(s.gate_opens + s.gate_closes + s.control_words + s.divisor_loads, 0u)
      << "none of the routine's own";
  std::size_t accesses = 0;
  for (const pc::TraceEvent& e : log.events) {
    if (e.type != TraceEvent::Type::in && e.type != TraceEvent::Type::out) continue;
    ++accesses;
    EXPECT_TRUE(e.by_bios) << "port 0x" << std::hex << e.port;
  }
  EXPECT_GT(accesses, 0u);
  EXPECT_TRUE(machine.interrupts_enabled());
}

// Presses a key at the first sync of a run and watches the BIOS buffer at the later ones.
class KeyDuringRun final : public pc::Host {
 public:
  void sync(pc::Machine& machine) override {
    if (!pressed) {
      machine.press_key(0x1C0D);
      pressed = true;
    } else {
      most_buffered = std::max(most_buffered, machine.keyboard().buffered());
    }
  }
  void wait_for_key(pc::Machine&) override { throw pc::NoInput{}; }
  bool pressed = false;
  std::size_t most_buffered = 0;
};

TEST(Assembler, MaskedEffectsHoldKeysOffUntilTheyEnd) {
  const struct {
    effects::Routine routine;
    bool masked;
  } cases[] = {{effects::fx_fart, true}, {effects::fx_high, true}, {effects::fx_bloop, false}};
  for (const auto& c : cases) {
    pc::Machine machine;
    pc::Bind bind(machine);
    shell::start_up();
    KeyDuringRun host;
    machine.set_host(&host);
    c.routine();
    ASSERT_TRUE(host.pressed);
    EXPECT_EQ(host.most_buffered, c.masked ? 0u : 1u);
    EXPECT_EQ(machine.keyboard().buffered(), 1u) << "the key is there when the menu reads again";
    EXPECT_EQ(machine.bios_read_key(), 0x1C0D);
  }
}

}  // namespace
