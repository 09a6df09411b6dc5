// SPDX-License-Identifier: GPL-3.0-or-later
// What a run did to the speaker, rebuilt from its trace.
#pragma once
#include <cstdint>
#include <vector>

#include "pc/trace.h"

namespace testing_support {

// What a run did to the speaker, in order, rebuilt from its trace: control words for
// counter 2, complete divisors, gate openings and closings (port 0x61 bits 0-1 both set from
// not, both clear from not), count-downs and tone_on calls. Compact enough for runs of
// hundreds of thousands of passes.
struct SpeakerStep {
  enum class Kind : std::uint8_t { control_word, divisor, gate_open, gate_close, spin, tone_on };
  Kind kind;
  std::uint32_t value;  // divisor, spin iterations or frequency
  friend bool operator==(const SpeakerStep&, const SpeakerStep&) = default;
};

class SpeakerSteps final : public pc::TraceSink {
 public:
  void record(const pc::TraceEvent& event) override;

  std::vector<SpeakerStep> steps;
  pc::TraceEvent::Type first = pc::TraceEvent::Type::end;  // first event of the run
  pc::TraceEvent::Type last = pc::TraceEvent::Type::end;   // last event before its end

  std::vector<std::uint16_t> divisors() const;
  std::vector<std::uint32_t> of(SpeakerStep::Kind kind) const;
  // For each gate closing, the count-down that follows it before anything else (0: none).
  std::vector<std::uint32_t> off_waits() const;

 private:
  bool msb_next_ = false;
  std::uint8_t lsb_ = 0;
  bool open_ = false;
};

}  // namespace testing_support
