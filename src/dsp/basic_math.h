// SPDX-License-Identifier: GPL-3.0-or-later
// Transcendental functions from basic IEEE operations, the same bits on every host.
#pragma once

// Functions built from basic IEEE operations only (+ - * / in a fixed order, in double), so
// that they give the same bits on every host and in WebAssembly, where libm's sin, tan, exp
// and pow may differ in the last bit from one library to the next.
namespace dsp {

// tan(x) for 0 <= x < pi/2.
double tan_basic(double x);
// e^x for |x| < 700.
double exp_basic(double x);
// The amplitude ratio of `db` decibels: 10^(db / 20).
double gain_of_db(double db);

}  // namespace dsp
