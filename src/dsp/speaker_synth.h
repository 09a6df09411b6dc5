// SPDX-License-Identifier: GPL-3.0-or-later
// Band-limited synthesis of the speaker's edges into 48 kHz samples.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "dsp/blep.h"

// How the speaker level becomes 48 kHz samples.
//
// The level is 0 or 1 and changes only at edges, each at an exact time. Every edge adds a
// band-limited unit step, the table of dsp/blep.h (a windowed sinc integrated to a step, in
// sub-sample phases), interpolated linearly between phases. A step per edge costs
// blep::kTaps additions whatever the tone, where oversampling and decimating would cost the
// same for silence as for a 66 kHz tone. Rounding edge times to the phase grid instead of
// interpolating would act like a naive square wave rendered at blep::kPhases x 48 kHz: its
// folded harmonics measure -40 dB against a 1 kHz tone, with interpolation -93 dB, and the
// kernel's own stop band (-102 dB at 28.4 kHz, the lowest frequency that folds below
// 20 kHz) is the floor.
//
// Steps are int32 taps (blep::kScale per unit) added into a buffer of the samples they
// still shape; a step's settled part goes into a running sum, so the level never drifts. A
// one-pole DC-blocking high-pass (corner 7.5 Hz) runs in fixed point; the result, rounded
// to the taps' resolution (so that silence is exact zeros), is scaled by kGain. The step's
// total variation (1.63) bounds the output within +-1.63 kGain for any edges, so it never
// clips. Gate clicks stay in, as on the hardware.
//
// A loudspeaker model that follows takes the band-limited level itself instead (Output::level):
// the same samples before the high-pass, which its own high-passes make free of DC, without
// the recursion that costs most of the synthesis per sample.
//
// Sample n stands for time origin + n * kUnitsPerSample: an edge at t is half risen at
// sample (t - origin) / kUnitsPerSample. A sample is final once no later edge can reach it,
// blep::kLead samples behind the last edge time known. The arithmetic is all integer up to
// an exact conversion to float, and the table is built from basic IEEE operations, so the
// output is bit-identical on every run and host.
namespace dsp {

// The band-limited steps of a run of edges, added apart from the synthesizer that takes them
// later (on another thread, say): the same integer taps summed in another order, so the
// samples are the same as had the synthesizer added the edges itself.
class StepBatch {
 public:
  // The steps of `edges` (non-decreasing times) of a stream from `origin`, the first edge
  // toggling the level from `level`.
  void add_edges(std::uint64_t origin, std::span<const std::uint64_t> edges, bool level);

 private:
  friend class SpeakerSynth;
  const std::uint64_t* first_edge_ = nullptr;  // to know the batch by its edges
  std::size_t edge_count_ = 0;
  std::uint64_t next_ = 0;  // buffer index 0 is sample next_ - kBack, as in the synthesizer
  bool level_before_ = false;
  bool level_after_ = false;
  std::vector<std::int32_t> rising_;
  std::vector<std::int32_t> settled_;
  std::size_t used_ = 0;
};

class SpeakerSynth {
 public:
  enum class Output { high_passed, level };

  explicit SpeakerSynth(std::uint64_t origin = 0, bool level = false, Output output = Output::high_passed);

  // Each edge toggles the level. Times are non-decreasing and not before the `until` last
  // rendered to; an earlier edge is taken as happening at the earliest time still open.
  void add_edges(std::span<const std::uint64_t> edges);
  // The same for `edges` whose steps `batch` holds: adds them, or adds the edges themselves
  // where the batch cannot stand for them (it was made for other edges, another level, or
  // reaches back before samples still open).
  void add_edges(std::span<const std::uint64_t> edges, const StepBatch& batch);
  // Appends every sample that no edge at or after `until` can change any more.
  void render_until(std::uint64_t until, std::vector<float>& out);
  // Appends every sample before time `end` not yet appended: the end of the stream.
  void finish(std::uint64_t end, std::vector<float>& out);

  std::uint64_t samples_rendered() const { return next_; }
  // The steps added by the portable code, not the processor's widest (the same sums; tests
  // compare them).
  void use_portable_steps() { portable_steps_ = true; }
  // The value of every sample from here on while no edge comes, once no step is still rising
  // and the high-pass has settled; nullopt before.
  std::optional<float> resting_value() const;
  bool level() const { return level_; }  // after the last edge added

  static constexpr double kGain = 0.5;

 private:
  void emit(std::uint64_t count, std::vector<float>& out);
  void emit_levels(std::size_t n, float* out);
  void emit_high_passed(std::size_t n, float* out);
  // Drops n emitted samples from the buffers.
  void retire(std::size_t n);
  void grow(std::size_t size);

  std::uint64_t origin_;
  bool level_;
  Output output_;
  bool portable_steps_ = false;
  std::uint64_t next_ = 0;  // first sample not yet emitted
  // Sample next_ - kBack + k is transitions_[k] (steps still rising) plus the running sum
  // of settled_[0..k] on top of settled_sum_; entries from used_ on are zero.
  std::vector<std::int32_t> transitions_;
  std::vector<std::int32_t> settled_;
  std::size_t used_ = 0;
  std::int32_t settled_sum_;
  std::int64_t dc_;  // the high-pass's low-passed copy of the level, kDcBits finer than taps
  std::vector<std::int32_t> scratch_;  // emit's level differences, then its samples in tap units
};

}  // namespace dsp
