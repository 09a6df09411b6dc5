// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the text form of a trace (docs/trace-format.md), header first: a few lines that come
// again and again at one period, as a program's polls of the timer or a glide's passes do,
// become one repeat line, with the values that change from copy to copy stepped or listed.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "pc/trace.h"

namespace pc {

class TraceWriter final : public TraceSink {
 public:
  enum class Form : std::uint8_t {
    repeats,     // vornaby-trace 3: runs of lines of one shape as repeat lines
    every_line,  // vornaby-trace 1: every event a line of its own
  };
  // The most lines a run's repeated block holds; a timer poll takes five, a step of a tone
  // changed at every wait of no length 15 to 19.
  static constexpr std::size_t kMaxBlock = 32;

  explicit TraceWriter(std::ostream& out, Form form = Form::repeats);
  // Events are held back while they may still start or go on with a run; the end event
  // writes out what is held.
  void record(const TraceEvent& event) override;

 private:
  struct Held {
    TraceEvent event;
    std::string name;  // a mark's, kept here since the sender's may not outlive the call
  };
  // A value that a run's copies may change: that of an out, spin or mark line, or the count
  // that two writes in a row to one of the 8254's counters load, low byte first.
  struct Field {
    std::uint8_t line = 0;
    std::uint8_t bytes = 0;  // 0, or 2 for a count's two writes
    bool listed = false;     // else stepped: by 0 for a value that stays
    bool count = false;      // a count-down's count, stepped as CX is (65536 as 0)
    std::uint32_t mask = 0;  // the value's width
    std::uint32_t written = 0;
    std::uint32_t step = 0;
  };
  static constexpr std::uint8_t kNoField = 0xFF;

  void hold(const TraceEvent& event);
  Held& held(std::size_t i) { return queue_[(head_ + i) % kQueue]; }
  void write_held(std::size_t n);  // writes the n oldest held events and lets them go
  void find_run();
  bool same_shape(std::size_t first, std::size_t lines, VTime period);
  void find_fields(std::size_t first, std::size_t lines);
  std::uint32_t value(std::size_t at, const Field& f);
  std::uint32_t listed_value(std::size_t at, const Field& f);
  bool goes_on(const TraceEvent& event, std::size_t line);
  std::uint32_t stepped(const Field& f, std::uint64_t k) const;
  void list(std::size_t index);
  void end_run();
  void write_values();
  void write(const TraceEvent& event);

  // A run of three copies of up to kMaxBlock lines is looked for within the events held.
  static constexpr std::size_t kQueue = 3 * kMaxBlock;
  // A run whose copies list values ends when it holds this many, so that a trace of any
  // length needs a bounded memory to write.
  static constexpr std::size_t kMostListed = 1 << 16;

  std::ostream& out_;
  Form form_;
  std::array<Held, kQueue> queue_;
  std::size_t head_ = 0;
  std::size_t size_ = 0;
  // The run under way: block_[0, block_lines_) written as lines, copies_ copies of it seen
  // since, each period_ after the one before; the held events are the next copy so far.
  std::array<Held, kMaxBlock> block_;
  std::size_t block_lines_ = 0;
  std::uint64_t copies_ = 0;
  VTime period_ = 0;
  // Its values, the field each line's value belongs to, and the values listed so far, a
  // copy's after the one before's.
  std::array<Field, kMaxBlock> fields_;
  std::size_t field_count_ = 0;
  std::size_t listed_ = 0;
  std::array<std::uint8_t, kMaxBlock> field_of_;
  std::vector<std::uint32_t> values_;
  std::uint32_t low_byte_ = 0;  // of a listed count, until its high byte comes
};

}  // namespace pc
