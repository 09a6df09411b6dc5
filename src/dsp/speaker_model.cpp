// SPDX-License-Identifier: GPL-3.0-or-later
// The loudspeaker models designed from their physical figures, and the volume.
#include "dsp/speaker_model.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <stdexcept>

#include "dsp/basic_math.h"

namespace dsp {

namespace {

using Kind = Section::Kind;

constexpr double kRateHz = 48'000;

// The figures and their sources are in docs/sound.md; scripts/speaker-models reads these tables.
constexpr Section kCone[] = {
    // Mounted resonance of a 57 mm paper cone (free air 200-450 Hz); Q 1.2: a weak magnet damps it little.
    {Kind::high_pass2, 200, 1.2},
    // First break-up of the cone near 4.5 kHz: above it only its centre moves; Q 1 is the mode's lift.
    {Kind::low_pass2, 4'500, 1.0},
    // Open back: the back wave, about 0.38 m further round, cancels the front below c / (6 d) = 150 Hz.
    {Kind::high_pass1, 150},
    // Voice coil: Re 7.4 ohm over Le 0.12 mH gives a corner at Re / (2 pi Le) = 9.8 kHz.
    {Kind::low_pass1, 9'800},
};

constexpr Section kPiezo[] = {
    // The disc's bending resonance in its mount at 3.5 kHz; Q 4: a ceramic disc is barely damped.
    // Below it the disc is held by its stiffness and the housing closes its back, so only the
    // front radiates, through the hole: 12 dB an octave, with no back wave to cancel it.
    {Kind::high_pass2, 3'500, 4.0},
    // The front cavity and its hole roll off above 4 kHz; Q 0.7: the hole's air friction damps them.
    {Kind::low_pass2, 4'000, 0.7},
    // The disc, 20 nF, charged through the driver's 1.5 kohm pull-up: 1 / (2 pi R C) = 5.3 kHz.
    {Kind::low_pass1, 5'300},
};

// Levels: a steady 1 kHz tone under cone at -18 dBFS RMS; the piezo's median effect as loud
// as the cone's by integrated loudness (ITU-R BS.1770), the measure of how loud a listener
// finds a whole sound. The figures they give are in docs/sound.md.
constexpr double kConeLevelDb = -6.0;
constexpr double kPiezoLevelDb = -3.4;

constexpr std::string_view kNames[] = {"ideal", "cone", "piezo"};

// Below this bound no sample can round to anything but zero in 16 bits.
constexpr double kQuiet = 0.5 / 32'768;
// Below this one the state is set to exact zeros during silence: it could change no sample
// by more than 2^-40, and it keeps the decay out of slow subnormal numbers.
constexpr double kRest = 0x1p-40;

// Whether every sample of a block has the bits of its first, in four-lane vector operations
// (SSE2, WebAssembly's SIMD).
bool is_flat(const float* in) {
  static_assert(BlockFilter::kBlock == 10);
  using Lanes = std::uint32_t __attribute__((vector_size(16)));
  // memcpy, not std::bit_cast, which the libc++ of Debian's emscripten lacks.
  std::uint32_t ends[2];
  std::memcpy(&ends[0], in, sizeof ends[0]);
  std::memcpy(&ends[1], in + BlockFilter::kBlock - 1, sizeof ends[1]);
  if (ends[0] != ends[1]) return false;  // most blocks of sound, at once
  Lanes a, b, c;
  std::memcpy(&a, in, sizeof a);
  std::memcpy(&b, in + 4, sizeof b);
  std::memcpy(&c, in + 6, sizeof c);
  const std::uint32_t first = a[0];
  const Lanes differ = (a ^ first) | (b ^ first) | (c ^ first);
  return (differ[0] | differ[1] | differ[2] | differ[3]) == 0;
}

// A model's filter at unit gain, made once.
const BlockFilter& unit_filter(SpeakerModel model) {
  static const BlockFilter cone(biquads_of(kCone, kRateHz));
  static const BlockFilter piezo(biquads_of(kPiezo, kRateHz));
  return model == SpeakerModel::piezo ? piezo : cone;
}

}  // namespace

std::string_view name_of(SpeakerModel model) { return kNames[static_cast<int>(model)]; }

std::optional<SpeakerModel> parse_speaker_model(std::string_view name) {
  for (std::size_t i = 0; i < std::size(kNames); ++i) {
    if (std::equal(name.begin(), name.end(), kNames[i].begin(), kNames[i].end(),
                   [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; }))
      return static_cast<SpeakerModel>(i);
  }
  return std::nullopt;
}

std::string speaker_model_names() {
  std::string names;
  for (std::string_view n : kNames) {
    if (!names.empty()) names += ", ";
    names += n;
  }
  return names;
}

std::span<const Section> design_of(SpeakerModel model) {
  switch (model) {
    case SpeakerModel::cone:
      return kCone;
    case SpeakerModel::piezo:
      return kPiezo;
    case SpeakerModel::ideal:
      break;
  }
  return {};
}

double level_db_of(SpeakerModel model) {
  switch (model) {
    case SpeakerModel::cone:
      return kConeLevelDb;
    case SpeakerModel::piezo:
      return kPiezoLevelDb;
    case SpeakerModel::ideal:
      break;
  }
  return 0;
}

SpeakerStage::SpeakerStage(SpeakerModel model, double volume_db) {
  if (!(volume_db >= kMinVolumeDb && volume_db <= kMaxVolumeDb))
    throw std::invalid_argument("volume out of range");
  const double gain = gain_of_db(level_db_of(model) + volume_db);
  if (model == SpeakerModel::ideal) {
    gain_ = volume_db == 0 ? 1.0f : static_cast<float>(gain);
  } else {
    filter_.emplace(unit_filter(model));
    filter_->set_gain(gain);
  }
}

void SpeakerStage::process(std::span<const float> in, std::vector<float>& out) {
  if (in.empty()) return;
  if (!filter_) {
    const std::size_t first = out.size();
    out.insert(out.end(), in.begin(), in.end());
    if (gain_ != 1) {
      for (std::size_t i = first; i < out.size(); ++i) out[i] *= gain_;
      clamp(out.data() + first, in.size());
    }
    return;
  }
  last_ = in.back();
  if (pending_count_ > 0) {
    // What is held back and the input, in one piece: the same blocks in one call, where the
    // first alone would be a call of its own (on the baseline code a call takes the
    // filter's matrix in again, as long as a few blocks take).
    joined_.assign(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(pending_count_));
    joined_.insert(joined_.end(), in.begin(), in.end());
    in = joined_;
    pending_count_ = 0;
  }
  const std::size_t blocks = in.size() / kBlock;
  run_blocks(in.data(), blocks, out);
  in = in.subspan(blocks * kBlock);
  std::copy(in.begin(), in.end(), pending_.begin());
  pending_count_ = in.size();
}

void SpeakerStage::finish(std::vector<float>& out) {
  if (!filter_) return;
  std::size_t tail = 0;  // samples emitted after the last input
  if (pending_count_ > 0) {
    std::fill(pending_.begin() + static_cast<std::ptrdiff_t>(pending_count_), pending_.end(), last_);
    run_blocks(pending_.data(), 1, out);
    tail = kBlock - pending_count_;
    pending_count_ = 0;
  }
  // The level stays where the last sample left it. One more block once the bound is met, so
  // that the stream ends on samples known to be quiet; and never beyond kMaxTail.
  filter_->hold(last_ - reference_);
  reference_ = last_;
  std::fill(pending_.begin(), pending_.end(), last_);
  bool quiet = false;
  while (!quiet && tail < kMaxTail) {
    quiet = filter_->bound() < kQuiet;
    run_blocks(pending_.data(), 1, out);
    const std::size_t kept = std::min(kBlock, kMaxTail - tail);
    out.resize(out.size() - (kBlock - kept));
    tail += kept;
  }
}

bool SpeakerStage::at_rest(float level) const {
  if (!filter_) return level == 0;
  const auto held = pending_.begin() + static_cast<std::ptrdiff_t>(pending_count_);
  return level == reference_ && filter_->at_rest() &&
         std::all_of(pending_.begin(), held, [level](float s) { return s == level; });
}

bool SpeakerStage::quiet(const float* block) {
  if (!is_flat(block)) {
    flat_blocks_ = 0;
    return false;
  }
  const float level = block[0];
  if (level == reference_) return true;
  flat_blocks_ = level == flat_level_ ? flat_blocks_ + 1 : 1;
  flat_level_ = level;
  return flat_blocks_ >= kRestAfterBlocks;
}

void SpeakerStage::run_blocks(const float* in, std::size_t blocks, std::vector<float>& out) {
  if (blocks == 0) return;
  const std::size_t first = out.size();
  out.resize(first + blocks * kBlock);
  float* o = out.data() + first;
  // Runs of sound go through the filter in one call, less the reference level; a quiet
  // block, once the sound before it has gone through at the old reference, makes its level
  // the new one, and skips the filter once the filter is at rest. The blocks after it that
  // hold that level are quiet too, and go with it.
  std::size_t run = 0;  // the first block of the run of sound in hand
  for (std::size_t b = 0; b < blocks; ++b) {
    if (!quiet(in + b * kBlock)) continue;
    if (b > run) filter_->run(in + run * kBlock, o + run * kBlock, b - run, reference_);
    const float level = in[b * kBlock];
    if (level != reference_) {
      filter_->hold(level - reference_);
      reference_ = level;
    }
    std::size_t end = b + 1;
    while (end < blocks && is_flat(in + end * kBlock) && in[end * kBlock] == reference_) ++end;
    run_quiet_blocks(o + b * kBlock, end - b);
    run = end;
    b = end - 1;
  }
  if (blocks > run) filter_->run(in + run * kBlock, o + run * kBlock, blocks - run, reference_);
}

void SpeakerStage::run_quiet_blocks(float* out, std::size_t blocks) {
  const std::size_t decaying = filter_->at_rest() ? 0 : filter_->run_zeros(out, blocks, kRest);
  std::fill(out + decaying * kBlock, out + blocks * kBlock, 0.0f);
}

void SpeakerStage::clamp(float* samples, std::size_t count) { clipped_ += clamp_counting(samples, count); }

}  // namespace dsp
