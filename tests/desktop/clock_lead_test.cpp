// SPDX-License-Identifier: GPL-3.0-or-later
// Tests of ClockLead against a clock of the test.
#include "desktop/clock_lead.h"

#include <gtest/gtest.h>

namespace {

// Virtual time may run 20 ms ahead of the host clock; further ahead, the front end sleeps
// down to half that lead, in whole milliseconds.
TEST(ClockLead, WaitsOnlyBeyondTheLeadAndDownToHalfOfIt) {
  desktop::ClockLead lead;
  const pc::VTime start = pc::from_ms(1000);
  EXPECT_EQ(lead.wait_ms(start), 0) << "the first look anchors";
  EXPECT_EQ(lead.wait_ms(start + pc::from_ms(15)), 0);
  const int wait = lead.wait_ms(start + pc::from_ms(100));
  EXPECT_GE(wait, 85);  // 100 ms ahead, less the few microseconds since the anchor, less 10
  EXPECT_LE(wait, 90);
}

}  // namespace
