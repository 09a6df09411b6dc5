// SPDX-License-Identifier: GPL-3.0-or-later
// An effect as the ports saw it: tone_on calls, waits and gate changes.
#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

#include "pc/cpu_preset.h"
#include "pc/trace.h"

namespace testing_support {

// One tone_on call as the ports saw it.
struct ToneCall {
  std::uint16_t freq = 0;     // the argument, as the unsigned number tone_on reads
  bool loaded = false;        // a divisor reached counter 2 (freq of 19 and more)
  bool from_silence = false;  // a control word went out first: the speaker was silent
  std::uint16_t divisor = 0;
  pc::VTime time = 0;
};

// A speaker write: to counter 2, to the control port for counter 2, or to port 0x61.
struct SpeakerWrite {
  pc::VTime time;
  std::uint16_t port;
  std::uint8_t value;
  friend bool operator==(const SpeakerWrite&, const SpeakerWrite&) = default;
};

// Keeps what a tone-timed effect did to the speaker, without the polling of its waits.
class SpeakerLog final : public pc::TraceSink {
 public:
  void record(const pc::TraceEvent& event) override;

  std::vector<ToneCall> calls;
  std::vector<SpeakerWrite> writes;
  std::uint64_t silences = 0;  // writes to port 0x61 with bits 0-1 clear (tone_off)

 private:
  bool low_byte_next_ = true;
  std::uint8_t low_ = 0;
};

struct PlayedEffect {
  pc::TraceSummary summary;
  SpeakerLog log;
  bool silent_at_end = false;  // port 0x61 bits 0-1 clear when the routine returned

  // The argument of every `stride`-th call from `first` on: one voice of an interleaved figure.
  std::vector<std::uint16_t> voice(std::size_t first, std::size_t stride) const;
};

// Plays the catalogue item named `item` as a fresh demo run meets it, traced; fails the
// calling test if the item has no routine.
PlayedEffect play_effect(std::string_view item, const pc::CpuPreset& cpu = pc::default_cpu());

}  // namespace testing_support
