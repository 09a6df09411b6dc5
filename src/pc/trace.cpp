// SPDX-License-Identifier: GPL-3.0-or-later
// The counts of a run, from its events.
#include "pc/trace.h"

#include <cstdio>

namespace pc {

namespace {

constexpr std::uint16_t kControlPort = 0x43;
constexpr std::uint16_t kChannel2Port = 0x42;
constexpr std::uint16_t kSystemPort = 0x61;

}  // namespace

void SummaryCounter::record(const TraceEvent& e) {
  TraceSummary& s = summary_;
  switch (e.type) {
    case TraceEvent::Type::out: {
      // The chip and the gate are one whoever writes; each change counts for the writer.
      if (e.port == kControlPort) {
        const unsigned select = e.value >> 6;
        const unsigned access = (e.value >> 4) & 3;
        if (select == 3 || access == 0) {
          ++s.latches;
        } else if (select == 2) {
          ++(e.by_bios ? s.bios_control_words : s.control_words);
          ch2_access_ = static_cast<std::uint8_t>(access);
          ch2_msb_next_ = false;
        }
      } else if (e.port == kChannel2Port) {
        if (ch2_access_ != 3 || ch2_msb_next_) ++(e.by_bios ? s.bios_divisor_loads : s.divisor_loads);
        if (ch2_access_ == 3) ch2_msb_next_ = !ch2_msb_next_;
      } else if (e.port == kSystemPort) {
        const unsigned bits = e.value & 3;
        if (bits == 3 && !gate_open_) {
          ++(e.by_bios ? s.bios_gate_opens : s.gate_opens);
          gate_open_ = true;
        } else if (bits == 0 && gate_open_) {
          ++(e.by_bios ? s.bios_gate_closes : s.gate_closes);
          gate_open_ = false;
        }
      }
      const bool speaker_write =
          e.port == kChannel2Port || e.port == kSystemPort || (e.port == kControlPort && (e.value >> 6) == 2);
      if (speaker_write && !interrupts_ && !e.by_bios) s.masked = true;
      break;
    }
    case TraceEvent::Type::cli:
      if (!e.by_bios) interrupts_ = false;
      break;
    case TraceEvent::Type::sti:
      if (!e.by_bios) interrupts_ = true;
      break;
    case TraceEvent::Type::spin:
      s.spin_iterations += e.value;
      if (!interrupts_) s.masked = true;
      break;
    case TraceEvent::Type::mark:
      if (e.name && std::string_view(e.name) == "tone_on") ++s.tone_on_calls;
      break;
    case TraceEvent::Type::end:
      s.duration = e.time;
      break;
    case TraceEvent::Type::in:
    case TraceEvent::Type::bios:
      break;
  }
}

TraceSummary summarize(const std::vector<TraceEvent>& events) {
  SummaryCounter counter;
  for (const TraceEvent& e : events) counter.record(e);
  return counter.summary();
}

std::string TraceSummary::format() const {
  char duration_text[64];
  std::snprintf(duration_text, sizeof duration_text, "%.3f", to_ms(duration));
  std::string text;
  auto line = [&text](const char* name, const std::string& value) {
    text += name;
    text += ": ";
    text += value;
    text += '\n';
  };
  line("control_words", std::to_string(control_words));
  line("latches", std::to_string(latches));
  line("divisor_loads", std::to_string(divisor_loads));
  line("gate_opens", std::to_string(gate_opens));
  line("gate_closes", std::to_string(gate_closes));
  line("bios_control_words", std::to_string(bios_control_words));
  line("bios_divisor_loads", std::to_string(bios_divisor_loads));
  line("bios_gate_opens", std::to_string(bios_gate_opens));
  line("bios_gate_closes", std::to_string(bios_gate_closes));
  line("spin_iterations", std::to_string(spin_iterations));
  line("tone_on_calls", std::to_string(tone_on_calls));
  line("masked", masked ? "yes" : "no");
  line("duration_ms", duration_text);
  return text;
}

}  // namespace pc
