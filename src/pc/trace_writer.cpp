// SPDX-License-Identifier: GPL-3.0-or-later
// The text form of a trace as it is written: runs of repeated lines found among the events
// held back, and each event's line.
#include "pc/trace_writer.h"

#include <cstdio>
#include <cstring>
#include <ostream>

namespace pc {

namespace {

// Whether `later` is `first` again, `shift` later. A read's value is not compared: a repeat
// keeps none of its copies' values, which replay ignores.
bool same_again(const TraceEvent& first, const std::string& name, const TraceEvent& later, VTime shift) {
  if (later.time != first.time + shift || later.type != first.type || later.by_bios != first.by_bios ||
      later.port != first.port)
    return false;
  if (first.type == TraceEvent::Type::in) return true;
  if (later.value != first.value) return false;
  return first.type != TraceEvent::Type::mark || name == (later.name ? later.name : "");
}

}  // namespace

TraceWriter::TraceWriter(std::ostream& out, Form form) : out_(out), form_(form) {
  out_ << (form_ == Form::repeats ? "vornaby-trace 2\n" : "vornaby-trace 1\n") << "clock " << kUnitsPerSecond
       << "\n"
       << "# times in units of 1/" << kUnitsPerSecond << " s (16000 per 8254 clock)\n";
  if (form_ == Form::repeats)
    out_ << "# T repeat N COUNT PERIOD: the N event lines above it COUNT times more, the first copy at T,\n"
            "# each next PERIOD later; the values its copies read are not kept\n";
}

void TraceWriter::record(const TraceEvent& e) {
  if (form_ == Form::every_line) {
    write(e);
    return;
  }
  if (e.type == TraceEvent::Type::end) {
    if (block_lines_ > 0) end_run();
    write_held(size_);
    write(e);
    return;
  }
  hold(e);
  if (block_lines_ > 0) {
    const std::size_t line = size_ - 1;
    if (same_again(block_[line].event, block_[line].name, e, (copies_ + 1) * period_)) {
      if (size_ == block_lines_) {
        ++copies_;
        size_ = 0;
      }
      return;
    }
    end_run();
  }
  find_run();
}

void TraceWriter::hold(const TraceEvent& e) {
  Held& h = queue_[(head_ + size_) % kQueue];
  ++size_;
  h.event = e;
  if (e.type == TraceEvent::Type::mark) {
    h.name = e.name ? e.name : "";
    h.event.name = h.name.c_str();
  }
}

void TraceWriter::write_held(std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    Held& h = held(0);
    // A mark without a name is written as the old form wrote it.
    if (h.event.type == TraceEvent::Type::mark && h.name.empty()) h.event.name = nullptr;
    write(h.event);
    head_ = (head_ + 1) % kQueue;
    --size_;
  }
}

// Looks for the newest events held to be three copies of a block at one period: the first
// is then written as lines, and the run goes on from the third.
void TraceWriter::find_run() {
  const std::size_t n = size_;
  for (std::size_t lines = 1; lines <= kMaxBlock && 3 * lines <= n; ++lines) {
    const std::size_t first = n - 3 * lines;
    const VTime period = held(first + lines).event.time - held(first).event.time;
    if (period == 0) continue;
    bool same = true;
    for (std::size_t i = lines; same && i-- > 0;) {
      const Held& h = held(first + i);
      same = same_again(h.event, h.name, held(first + lines + i).event, period) &&
             same_again(h.event, h.name, held(first + 2 * lines + i).event, 2 * period);
    }
    if (!same) continue;
    for (std::size_t i = 0; i < lines; ++i) {
      block_[i] = held(first + i);
      if (block_[i].event.type == TraceEvent::Type::mark) block_[i].event.name = block_[i].name.c_str();
    }
    write_held(first + lines);
    size_ = 0;
    block_lines_ = lines;
    copies_ = 2;
    period_ = period;
    return;
  }
  if (n == 3 * kMaxBlock) write_held(1);
}

void TraceWriter::end_run() {
  out_ << block_[0].event.time + period_ << " repeat " << block_lines_ << ' ' << copies_ << ' ' << period_
       << '\n';
  block_lines_ = 0;
}

void TraceWriter::write(const TraceEvent& e) {
  char line[128];
  const char* bios = e.by_bios ? " bios" : "";
  const auto t = static_cast<unsigned long long>(e.time);
  switch (e.type) {
    case TraceEvent::Type::out:
      std::snprintf(line, sizeof line, "%llu out 0x%02x 0x%02x%s\n", t, e.port, e.value, bios);
      break;
    case TraceEvent::Type::in:
      std::snprintf(line, sizeof line, "%llu in 0x%02x 0x%02x%s\n", t, e.port, e.value, bios);
      break;
    case TraceEvent::Type::cli:
      std::snprintf(line, sizeof line, "%llu cli%s\n", t, bios);
      break;
    case TraceEvent::Type::sti:
      std::snprintf(line, sizeof line, "%llu sti%s\n", t, bios);
      break;
    case TraceEvent::Type::spin:
      std::snprintf(line, sizeof line, "%llu spin %u\n", t, e.value);
      break;
    case TraceEvent::Type::bios:
      std::snprintf(line, sizeof line, "%llu int 0x%02x 0x%02x\n", t, e.port, e.value);
      break;
    case TraceEvent::Type::mark:  // a name read from a trace may be of any length
      out_ << t << " mark " << (e.name ? e.name : "?") << ' ' << e.value << '\n';
      return;
    case TraceEvent::Type::end:
      std::snprintf(line, sizeof line, "%llu end\n", t);
      break;
  }
  out_ << line;
}

}  // namespace pc
