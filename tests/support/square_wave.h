// SPDX-License-Identifier: GPL-3.0-or-later
// Steady square waves as counter 2 makes them in mode 3, and their synthesized samples: the
// test signals of the sound's own measurements.
#pragma once
#include <cstdint>
#include <vector>

#include "dsp/speaker_synth.h"
#include "pc/vtime.h"

namespace testing_support {

// Edges, in virtual time, of a mode-3 square wave of `divisor` from 8254 clock `first_clock`
// to `last_clock`: high for (divisor + 1) / 2 clocks, low for divisor / 2.
inline std::vector<std::uint64_t> square_edges(unsigned divisor, std::uint64_t first_clock,
                                               std::uint64_t last_clock) {
  std::vector<std::uint64_t> edges;
  for (std::uint64_t c = first_clock; c < last_clock;) {
    edges.push_back(c * pc::kUnitsPerPitClock);
    c += (divisor + 1) / 2;
    edges.push_back(c * pc::kUnitsPerPitClock);
    c += divisor / 2;
  }
  return edges;
}

// The synthesizer's high-passed stream of `edges` from silence at time 0 up to time `end`.
inline std::vector<float> synthesize(const std::vector<std::uint64_t>& edges, std::uint64_t end) {
  dsp::SpeakerSynth synth;
  std::vector<float> out;
  synth.add_edges(edges);
  synth.finish(end, out);
  return out;
}

// `ms` milliseconds of a steady tone of `divisor` from silence, its edges from an odd clock
// on so that they do not line up with the samples.
inline std::vector<float> square_tone(unsigned divisor, std::uint64_t ms = 1'200) {
  return synthesize(square_edges(divisor, 7, ms * pc::kPitHz / 1'000), ms * pc::kUnitsPerMs);
}

}  // namespace testing_support
