// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the text form of a trace (docs/trace-format.md), header first: a few lines that come
// again and again at one period, as a program's polls of the timer do, become one repeat line.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>

#include "pc/trace.h"

namespace pc {

class TraceWriter final : public TraceSink {
 public:
  enum class Form : std::uint8_t {
    repeats,     // vornaby-trace 2: runs of repeated lines as repeat lines
    every_line,  // vornaby-trace 1: every event a line of its own
  };
  // The most lines a run's repeated block holds; a timer poll takes five.
  static constexpr std::size_t kMaxBlock = 16;

  explicit TraceWriter(std::ostream& out, Form form = Form::repeats);
  // Events are held back while they may still start or go on with a run; the end event
  // writes out what is held.
  void record(const TraceEvent& event) override;

 private:
  struct Held {
    TraceEvent event;
    std::string name;  // a mark's, kept here since the sender's may not outlive the call
  };

  void hold(const TraceEvent& event);
  Held& held(std::size_t i) { return queue_[(head_ + i) % kQueue]; }
  void write_held(std::size_t n);  // writes the n oldest held events and lets them go
  void find_run();
  void end_run();
  void write(const TraceEvent& event);

  // A run of three copies of up to kMaxBlock lines is looked for within the events held.
  static constexpr std::size_t kQueue = 64;
  static_assert(kQueue >= 3 * kMaxBlock);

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
};

}  // namespace pc
