// SPDX-License-Identifier: GPL-3.0-or-later
// The band-limited step table the speaker's synthesis adds at every edge.
#pragma once
#include <cstdint>

namespace dsp::blep {

// Band-limited unit step, tabulated for the synthesis: a Kaiser-windowed sinc integrated to
// a step, in kPhases sub-sample phases with a slope row each for linear interpolation.
//
// An edge at sample position n + phase (n whole) adds tap i to sample n - kLead + i, for
// i < kTaps; from sample n - kLead + kTaps on, the step has fully risen to kScale.
inline constexpr int kTaps = 32;
inline constexpr int kLead = kTaps / 2 - 1;  // the kernel spans kTaps samples centred on the edge
inline constexpr int kPhaseBits = 7;
inline constexpr int kPhases = 1 << kPhaseBits;
inline constexpr int kFracBits = 10;  // interpolation steps between two phases: 2^kFracBits
inline constexpr std::int32_t kScale = 1 << 22;

// Kernel design: cutoff (-6 dB point) and Kaiser window shape.
inline constexpr double kCutoffHz = 22'000;
inline constexpr double kKaiserBeta = 10;

struct Table {
  // base[p][i]: the step's value at tap i for phase p / kPhases, times kScale.
  alignas(64) std::int32_t base[kPhases][kTaps];
  // slope[p][i] = base[p + 1][i] - base[p][i], row kPhases being row 0 one sample later.
  // 16 bits, so that the interpolation is a widening 16 x 16 multiply, which vectorises.
  alignas(64) std::int16_t slope[kPhases][kTaps];
};

// The table, computed at build time by design_table(): taking it costs nothing at start-up.
const Table& table();

// Computes the table from basic IEEE arithmetic only, so it is the same on every host; it
// takes milliseconds, so the build runs it once (blep_table_gen) and compiles the result in.
Table design_table();

}  // namespace dsp::blep
