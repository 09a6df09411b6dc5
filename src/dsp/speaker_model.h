// SPDX-License-Identifier: GPL-3.0-or-later
// The loudspeaker models (ideal, cone, piezo) and the volume: the speaker stage.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dsp/biquad.h"
#include "dsp/block_filter.h"

// What the listener hears of the speaker level: the synthesized 48 kHz stream (the ideal
// band-limited square wave) through a model of the loudspeaker that made it sound.
namespace dsp {

enum class SpeakerModel {
  ideal,  // the synthesized stream as it is
  cone,   // a 57 mm, 8-ohm dynamic loudspeaker in an open-back PC case
  piezo,  // the piezo disc of compact cases
};

std::string_view name_of(SpeakerModel model);
// The model named `name`, case ignored; nullopt if none.
std::optional<SpeakerModel> parse_speaker_model(std::string_view name);
// "ideal, cone, piezo": the names allowed, for error messages.
std::string speaker_model_names();

// The analog sections of a model's loudspeaker (none for ideal) and its level: the gain
// that calibrates it, in decibels, before any volume.
std::span<const Section> design_of(SpeakerModel model);
double level_db_of(SpeakerModel model);

// The model and a volume, applied to a stream of samples as they are made.
//
// `ideal` takes the synthesized stream (SpeakerSynth's high-passed output) and at volume 0
// passes every sample through unchanged (passes_through(): the caller
// may leave the stage out). Otherwise samples come out in blocks of BlockFilter::kBlock, so
// process() may hold back up to kBlock - 1 of them until the next call or finish(). The
// loudspeaker models take the band-limited level itself (takes_level(): SpeakerSynth's
// Output::level), DC and all: their high-passes take it out, as the cone's suspension does.
// A level that stays put for 10 ms becomes the filter's new rest, so that silence at any
// level comes out as exact zeros; finish() plays out the loudspeaker's decay after the
// last sample, with the speaker level held, until no sample to come could round to anything
// but zero in 16 bits, and never more than kMaxTail samples (50 ms). Samples beyond full
// scale are clamped to +-1 and counted by clipped(): a calibrated model never clips at
// volume 0 or below.
class SpeakerStage {
 public:
  static constexpr double kMinVolumeDb = -60;
  static constexpr double kMaxVolumeDb = 12;
  static constexpr std::size_t kMaxTail = 2'400;

  // Throws std::invalid_argument for a volume outside kMinVolumeDb..kMaxVolumeDb.
  explicit SpeakerStage(SpeakerModel model = SpeakerModel::cone, double volume_db = 0);

  bool passes_through() const { return !filter_ && gain_ == 1; }
  // Whether the input is the level rather than the high-passed stream.
  bool takes_level() const { return filter_.has_value(); }
  // The level the input has held since ever before its first sample (a level input only).
  void start_at(float level) { reference_ = level; }

  // Appends the heard samples of `in` (which must not lie in `out`) to `out`.
  void process(std::span<const float> in, std::vector<float>& out);
  // Appends what is held back and the loudspeaker's decay: the end of the stream.
  void finish(std::vector<float>& out);

  std::uint64_t clipped() const { return clipped_ + (filter_ ? filter_->clipped() : 0); }
  // Whether every sample to come is an exact zero for as long as the input stays at `level`.
  bool at_rest(float level) const;

 private:
  static constexpr std::size_t kBlock = BlockFilter::kBlock;

  void run_blocks(const float* in, std::size_t blocks, std::vector<float>& out);
  // Quiet blocks at the reference level: zeros through the filter until it rests, then
  // zeros.
  void run_quiet_blocks(float* out, std::size_t blocks);
  // Whether a block can skip the filter: it holds the reference level, or another level
  // long enough to become the reference.
  bool quiet(const float* block);

  // The flat parts of a tone are shorter: only silence at a level is worth a new rest.
  static constexpr int kRestAfterBlocks = 48;
  void clamp(float* samples, std::size_t count);

  std::optional<BlockFilter> filter_;
  float gain_ = 1;  // ideal only: the filter's gain is in its matrix
  std::array<float, kBlock> pending_{};
  std::size_t pending_count_ = 0;
  std::vector<float> joined_;  // what is held back and the input after it
  float last_ = 0;             // the last input sample: the level the speaker is left at
  float reference_ = 0;        // the level that the filter's rest stands for
  float flat_level_ = 0;       // the level of the last flat blocks, and how many in a row
  int flat_blocks_ = 0;
  std::uint64_t clipped_ = 0;
};

}  // namespace dsp
