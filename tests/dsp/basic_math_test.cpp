// SPDX-License-Identifier: GPL-3.0-or-later
// Tests of the basic-operation functions against libm.
#include "dsp/basic_math.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The basic-operation versions stand in for libm in filter design: they must agree with it
// to a few units in the last place over the ranges used (corners up to 20 kHz at 48 kHz, -66..+12 dB).
TEST(BasicMath, AgreesWithLibm) {
  for (double x = 0.01; x < 1.5; x += 0.01) EXPECT_NEAR(dsp::tan_basic(x) / std::tan(x), 1.0, 1e-15) << x;
  for (double x = -20; x <= 20; x += 0.37) EXPECT_NEAR(dsp::exp_basic(x) / std::exp(x), 1.0, 1e-15) << x;
  for (double db : {-66.0, -60.0, -6.0, -0.5, 0.0, 3.0, 12.0})
    EXPECT_NEAR(dsp::gain_of_db(db) / std::pow(10.0, db / 20), 1.0, 1e-15) << db;
  EXPECT_EQ(dsp::gain_of_db(0), 1.0);
}

}  // namespace
