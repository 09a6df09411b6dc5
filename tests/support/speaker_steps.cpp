// SPDX-License-Identifier: GPL-3.0-or-later
// What a run did to the speaker, rebuilt from its trace.
#include "support/speaker_steps.h"

#include <string_view>

namespace testing_support {

using Kind = SpeakerStep::Kind;

void SpeakerSteps::record(const pc::TraceEvent& e) {
  if (e.type == pc::TraceEvent::Type::end) return;
  if (first == pc::TraceEvent::Type::end) first = e.type;
  last = e.type;
  switch (e.type) {
    case pc::TraceEvent::Type::out:
      if (e.port == 0x43 && (e.value >> 6) == 2 && (e.value & 0x30) != 0) {
        steps.push_back({Kind::control_word, e.value});
        msb_next_ = false;
      } else if (e.port == 0x42) {
        if (msb_next_) steps.push_back({Kind::divisor, lsb_ | e.value << 8});
        lsb_ = static_cast<std::uint8_t>(e.value);
        msb_next_ = !msb_next_;
      } else if (e.port == 0x61) {
        const unsigned bits = e.value & 3;
        if (bits == 3 && !open_) steps.push_back({Kind::gate_open, 0});
        if (bits == 0 && open_) steps.push_back({Kind::gate_close, 0});
        if (bits == 3 || bits == 0) open_ = bits == 3;
      }
      break;
    case pc::TraceEvent::Type::spin:
      steps.push_back({Kind::spin, e.value});
      break;
    case pc::TraceEvent::Type::mark:
      if (e.name && std::string_view(e.name) == "tone_on") steps.push_back({Kind::tone_on, e.value});
      break;
    default:
      break;
  }
}

std::vector<std::uint16_t> SpeakerSteps::divisors() const {
  std::vector<std::uint16_t> result;
  for (const SpeakerStep& s : steps)
    if (s.kind == Kind::divisor) result.push_back(static_cast<std::uint16_t>(s.value));
  return result;
}

std::vector<std::uint32_t> SpeakerSteps::of(Kind kind) const {
  std::vector<std::uint32_t> result;
  for (const SpeakerStep& s : steps)
    if (s.kind == kind) result.push_back(s.value);
  return result;
}

std::vector<std::uint32_t> SpeakerSteps::off_waits() const {
  std::vector<std::uint32_t> result;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    if (steps[i].kind != Kind::gate_close) continue;
    const bool spun = i + 1 < steps.size() && steps[i + 1].kind == Kind::spin;
    result.push_back(spun ? steps[i + 1].value : 0);
  }
  return result;
}

}  // namespace testing_support
