// SPDX-License-Identifier: GPL-3.0-or-later
// Tests of what paces a routine and of its length.
#include "session/pacing.h"

#include <gtest/gtest.h>

#include "pc/trace.h"
#include "program/effects/names.h"
#include "program/shell/program.h"
#include "session/session.h"
#include "session/traced.h"

namespace {

struct Case {
  const char* item;
  const char* cpu;
};

// The length of a routine with every timer reading run for real, as a full trace runs them.
pc::VTime length_polling_for_real(effects::Routine routine, const pc::CpuPreset& cpu) {
  session::Session session(cpu);
  session.machine().set_fast_forward(false);
  shell::start_up();
  const pc::VTime start = session.machine().now();
  routine();
  return session.machine().now() - start;
}

// Waits that a wrap of counter 0 brings to their end: the reading that follows the wrap
// decides, and the waits skipped at the speed of an untraced run may not run past it.
TEST(Pacing, LengthsAreThoseOfEveryReadingRunForReal) {
  const Case cases[] = {{"OnTimes", "386sx-16"}, {"Settle", "pentium-100"}, {"AWaken", "486dx2-66"},
                        {"Vapor", "486dx2-66"},  {"Glimmer", "486dx2-66"},  {"Ringing", "386sx-16"}};
  for (const Case& c : cases) {
    const effects::Item* item = effects::find_item(c.item);
    ASSERT_NE(item, nullptr) << c.item;
    const pc::CpuPreset& cpu = *pc::find_cpu(c.cpu);
    const pc::VTime real = length_polling_for_real(item->routine, cpu);
    EXPECT_EQ(session::pace_routine(item->routine, cpu).length, real) << c.item << " on " << c.cpu;
    EXPECT_EQ(session::summarize_routine(item->routine, cpu).duration, real) << c.item << " on " << c.cpu;
  }
}

TEST(Pacing, SaysWhatTheRoutineWaitsOn) {
  const session::Pacing beep3 = session::pace_routine(effects::find_item("Beep3")->routine);
  EXPECT_TRUE(beep3.bell);
  EXPECT_FALSE(beep3.count_downs || beep3.timer_waits || beep3.empty_waits || beep3.clock_ticks);
  const session::Pacing bomb = session::pace_routine(effects::find_item("BOmb")->routine);
  EXPECT_TRUE(bomb.timer_waits && bomb.count_downs);
  EXPECT_FALSE(bomb.empty_waits || bomb.clock_ticks || bomb.bell);
  const session::Pacing ringing = session::pace_routine(effects::find_item("Ringing")->routine);
  EXPECT_TRUE(ringing.clock_ticks);
  EXPECT_FALSE(ringing.count_downs || ringing.timer_waits);
  const session::Pacing tender = session::pace_routine(effects::find_item("TendeR")->routine);
  EXPECT_TRUE(tender.empty_waits);
  EXPECT_FALSE(tender.timer_waits || tender.count_downs);
}

}  // namespace
