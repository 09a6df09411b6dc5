// SPDX-License-Identifier: GPL-3.0-or-later
// Traces: the events of a run, the sinks that keep them, and the summary of a run (the text
// form is trace_writer.h and trace_reader.h).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "pc/vtime.h"

namespace pc {

// One thing the emulated CPU did that a trace keeps.
// Times are relative to the moment the trace was attached to the machine.
struct TraceEvent {
  enum class Type : std::uint8_t {
    out,   // port write: port, value
    in,    // port read: port, value read
    cli,   // interrupts disabled
    sti,   // interrupts enabled
    spin,  // count-down loop: value = iterations (1..65536)
    bios,  // BIOS service call: port = interrupt number, value = function (AH)
    mark,  // a named call of the demo's own: name, value
    end,   // end of the recorded run
  };
  VTime time = 0;
  Type type = Type::end;
  bool by_bios = false;  // access made by BIOS code on the program's behalf
  std::uint16_t port = 0;
  std::uint32_t value = 0;
  const char* name = nullptr;  // mark only; points at a string literal
};

class TraceSink {
 public:
  virtual ~TraceSink() = default;
  virtual void record(const TraceEvent& event) = 0;
  // False for a sink that needs no event of a program's repeated readings of the timer or
  // the clock while it waits: the machine may then run such readings in one step, as it
  // does untraced, and record only the first of each run.
  virtual bool sees_every_poll() const { return true; }
};

// Keeps every event in memory (tests, and the summary of a finished run).
class TraceLog final : public TraceSink {
 public:
  void record(const TraceEvent& event) override { events.push_back(event); }
  std::vector<TraceEvent> events;
};

// Counts of a run, from its events. The speaker counts are of the program's own port
// writes; those the BIOS made on its behalf (the console's bell) are counted apart.
struct TraceSummary {
  std::uint64_t control_words = 0;  // mode-setting control words for channel 2
  std::uint64_t latches = 0;        // counter latch and read-back commands, any channel
  std::uint64_t divisor_loads = 0;  // complete channel 2 counts
  std::uint64_t gate_opens = 0;     // port 0x61 bits 0-1 from both clear to both set
  std::uint64_t gate_closes = 0;    // ... and back
  std::uint64_t bios_control_words = 0;
  std::uint64_t bios_divisor_loads = 0;
  std::uint64_t bios_gate_opens = 0;
  std::uint64_t bios_gate_closes = 0;
  std::uint64_t spin_iterations = 0;
  std::uint64_t tone_on_calls = 0;
  bool masked = false;  // a count-down or speaker write ran with interrupts disabled
  VTime duration = 0;   // time of the end event

  std::string format() const;  // "name: value" lines
};

// Accumulates a summary as events arrive, so a long run needs no log.
class SummaryCounter final : public TraceSink {
 public:
  void record(const TraceEvent& event) override;
  const TraceSummary& summary() const { return summary_; }

 private:
  TraceSummary summary_;
  std::uint8_t ch2_access_ = 3;
  bool ch2_msb_next_ = false;
  bool gate_open_ = false;
  bool interrupts_ = true;
};

TraceSummary summarize(const std::vector<TraceEvent>& events);

// Fans one event stream out to several sinks.
class TraceTee final : public TraceSink {
 public:
  void add(TraceSink* sink) { sinks_.push_back(sink); }
  void record(const TraceEvent& event) override {
    for (TraceSink* s : sinks_) s->record(event);
  }

 private:
  std::vector<TraceSink*> sinks_;
};

}  // namespace pc
