// SPDX-License-Identifier: GPL-3.0-or-later
// The text form of a trace as it is written: runs of lines of one shape found among the
// events held back, the values their copies change, and each event's line.
#include "pc/trace_writer.h"

#include <algorithm>
#include <cstdio>
#include <ostream>

namespace pc {

namespace {

constexpr std::uint16_t kFirstCounter = 0x40, kLastCounter = 0x42;
// The largest count a repeat line may give.
constexpr std::uint64_t kMostCopies = 0xFFFFFFFF;
// A values line holds the values of as many whole copies as come to this many values.
constexpr std::size_t kValuesALine = 16;
// A value that changes otherwise than it did in a run's first three copies is listed from then
// on in a run of fewer copies than this; in a longer one, the run ends there.
constexpr std::uint64_t kYoungRun = 64;

// Whether `later` is `first` again, `shift` later, but for the values a run's copies may change
// (which the fields of the run compare) and a read's value: a repeat keeps none of its copies'
// values, which replay ignores.
bool same_again(const TraceEvent& first, const std::string& name, const TraceEvent& later, VTime shift) {
  if (later.time != first.time + shift || later.type != first.type || later.by_bios != first.by_bios ||
      later.port != first.port)
    return false;
  switch (first.type) {
    case TraceEvent::Type::out:
    case TraceEvent::Type::in:
    case TraceEvent::Type::spin:
      return true;
    case TraceEvent::Type::mark:
      return name == (later.name ? later.name : "");
    case TraceEvent::Type::cli:
    case TraceEvent::Type::sti:
    case TraceEvent::Type::bios:
    case TraceEvent::Type::end:
      break;
  }
  return later.value == first.value;
}

}  // namespace

TraceWriter::TraceWriter(std::ostream& out, Form form) : out_(out), form_(form) {
  out_ << (form_ == Form::repeats ? "vornaby-trace 3\n" : "vornaby-trace 1\n") << "clock " << kUnitsPerSecond
       << "\n"
       << "# times in units of 1/" << kUnitsPerSecond << " s (16000 per 8254 clock)\n";
  if (form_ == Form::repeats)
    out_ << "# T repeat N COUNT PERIOD: the N event lines above it COUNT times more, the first copy at T,\n"
            "# each next PERIOD later; the values its copies read are not kept. 'step P BY': the value\n"
            "# of line P of the N (from 1; A-B: lines A to B as one number, low byte first) goes up BY\n"
            "# at each copy; 'list P': each copy's value is on the 'values' lines after the repeat\n";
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
    if (goes_on(e, size_ - 1)) {
      if (size_ == block_lines_) {
        ++copies_;
        size_ = 0;
        if (copies_ == kMostCopies || values_.size() >= kMostListed) end_run();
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

// Looks for the newest events held to be three copies of a block of one shape at one period:
// the first is then written as lines, and the run goes on from the third.
void TraceWriter::find_run() {
  const std::size_t n = size_;
  for (std::size_t lines = 1; lines <= kMaxBlock && 3 * lines <= n; ++lines) {
    const std::size_t first = n - 3 * lines;
    const VTime period = held(first + lines).event.time - held(first).event.time;
    if (period == 0 || !same_shape(first, lines, period)) continue;
    find_fields(first, lines);
    for (std::size_t i = 0; i < lines; ++i) {
      block_[i] = held(first + i);
      if (block_[i].event.type == TraceEvent::Type::mark) block_[i].event.name = block_[i].name.c_str();
    }
    write_held(first + lines);
    values_.clear();
    for (std::size_t copy = 0; copy < 2; ++copy)
      for (std::size_t f = 0; f < field_count_; ++f)
        if (fields_[f].listed) values_.push_back(listed_value(copy * lines, fields_[f]));
    size_ = 0;
    block_lines_ = lines;
    copies_ = 2;
    period_ = period;
    return;
  }
  if (n == kQueue) write_held(1);
}

// Whether the held events from `first` on are three copies of `lines` lines, `period` apart.
bool TraceWriter::same_shape(std::size_t first, std::size_t lines, VTime period) {
  for (std::size_t i = lines; i-- > 0;) {
    const Held& h = held(first + i);
    if (!same_again(h.event, h.name, held(first + lines + i).event, period) ||
        !same_again(h.event, h.name, held(first + 2 * lines + i).event, 2 * period))
      return false;
  }
  return true;
}

// The values of the block at `first` and how its next two copies change them: by a constant
// step (0 for a value that stays) or otherwise, which the run then lists.
void TraceWriter::find_fields(std::size_t first, std::size_t lines) {
  field_count_ = 0;
  listed_ = 0;
  field_of_.fill(kNoField);
  for (std::size_t i = 0; i < lines; ++i) {
    const TraceEvent& e = held(first + i).event;
    Field f{.line = static_cast<std::uint8_t>(i)};
    if (e.type == TraceEvent::Type::out) {
      const TraceEvent* next = i + 1 < lines ? &held(first + i + 1).event : nullptr;
      const bool two_bytes = next && next->type == TraceEvent::Type::out && next->port == e.port &&
                             e.port >= kFirstCounter && e.port <= kLastCounter;
      f.bytes = two_bytes ? 2 : 0;
      f.mask = two_bytes ? 0xFFFF : 0xFF;
    } else if (e.type == TraceEvent::Type::spin) {
      f.count = true;
      f.mask = 0xFFFF;
    } else if (e.type == TraceEvent::Type::mark) {
      f.mask = 0xFFFFFFFF;
    } else {
      continue;
    }
    const std::uint32_t v0 = value(first, f), v1 = value(first + lines, f), v2 = value(first + 2 * lines, f);
    f.written = v0;
    f.step = (v1 - v0) & f.mask;
    f.listed = f.step != ((v2 - v1) & f.mask);
    listed_ += f.listed ? 1 : 0;
    field_of_[i] = static_cast<std::uint8_t>(field_count_);
    if (f.bytes == 2) field_of_[++i] = static_cast<std::uint8_t>(field_count_);
    fields_[field_count_++] = f;
  }
}

// A field's value in the copy whose first line is the held event `at`, as it steps (a
// count-down's 65536 as 0), and as it is listed.
std::uint32_t TraceWriter::value(std::size_t at, const Field& f) {
  const std::uint32_t v = held(at + f.line).event.value;
  if (f.bytes == 2) return v | held(at + f.line + 1).event.value << 8;
  return v & f.mask;
}

std::uint32_t TraceWriter::listed_value(std::size_t at, const Field& f) {
  return f.count ? held(at + f.line).event.value : value(at, f);
}

// Whether the event goes on with the run as line `line` of its next copy, its value listed if
// its field is.
bool TraceWriter::goes_on(const TraceEvent& e, std::size_t line) {
  const Held& b = block_[line];
  if (!same_again(b.event, b.name, e, (copies_ + 1) * period_)) return false;
  const std::uint8_t index = field_of_[line];
  if (index == kNoField) return true;
  const Field& f = fields_[index];
  if (f.listed) {
    if (f.bytes == 2 && line == f.line)
      low_byte_ = e.value;
    else
      values_.push_back(f.bytes == 2 ? low_byte_ | e.value << 8 : e.value);
    return true;
  }
  const std::uint32_t expected = stepped(f, copies_);
  const bool same =
      f.bytes == 2 ? e.value == ((expected >> (8 * (line - f.line))) & 0xFF) : e.value == expected;
  if (same) return true;
  if (copies_ >= kYoungRun) return false;
  list(index);
  if (f.bytes == 2 && line == f.line)
    low_byte_ = e.value;
  else
    values_.push_back(f.bytes == 2 ? (expected & 0xFF) | e.value << 8 : e.value);
  return true;
}

// A field's value in copy k of the run under way, where it steps.
std::uint32_t TraceWriter::stepped(const Field& f, std::uint64_t k) const {
  const auto v = static_cast<std::uint32_t>((f.written + (k + 1) * f.step) & f.mask);
  return f.count && v == 0 ? 65536 : v;
}

// Lists a field that stepped so far: its values in the copies seen go in among the others',
// and the copy under way holds those of the lines before the field's.
void TraceWriter::list(std::size_t index) {
  std::size_t column = 0;
  for (std::size_t i = 0; i < index; ++i) column += fields_[i].listed ? 1 : 0;
  const std::size_t was = listed_, now = listed_ + 1;
  const auto copies = static_cast<std::size_t>(copies_);  // a young run's
  values_.resize(copies * now + column);
  // From the back, where every value moves to a place no earlier than its own.
  for (std::size_t i = column; i-- > 0;) values_[copies * now + i] = values_[copies * was + i];
  for (std::size_t k = copies; k-- > 0;) {
    for (std::size_t j = was; j-- > column;) values_[k * now + j + 1] = values_[k * was + j];
    values_[k * now + column] = stepped(fields_[index], k);
    for (std::size_t j = column; j-- > 0;) values_[k * now + j] = values_[k * was + j];
  }
  fields_[index].listed = true;
  listed_ = now;
}

void TraceWriter::end_run() {
  // A run that lists values has at most kMostListed of them.
  if (listed_ > 0) values_.resize(static_cast<std::size_t>(copies_) * listed_);
  out_ << block_[0].event.time + period_ << " repeat " << block_lines_ << ' ' << copies_ << ' ' << period_;
  for (std::size_t i = 0; i < field_count_; ++i) {
    const Field& f = fields_[i];
    if (!f.listed && f.step == 0) continue;
    out_ << (f.listed ? " list " : " step ") << f.line + 1;
    if (f.bytes > 0) out_ << '-' << f.line + f.bytes;
    if (f.listed) continue;
    // A step past half the width is one down.
    const std::uint64_t width = std::uint64_t{f.mask} + 1;
    if (f.step > f.mask / 2)
      out_ << " -" << width - f.step;
    else
      out_ << " +" << f.step;
  }
  out_ << '\n';
  write_values();
  block_lines_ = 0;
}

// The listed values, a line of whole copies after another: a count in hexadecimal, as its
// bytes are written, and a byte; a count-down's count and a mark's value in decimal.
void TraceWriter::write_values() {
  if (listed_ == 0) return;
  std::array<const Field*, kMaxBlock> listed;
  for (std::size_t i = 0, j = 0; i < field_count_; ++i)
    if (fields_[i].listed) listed[j++] = &fields_[i];
  const std::size_t per_line = std::max<std::size_t>(1, kValuesALine / listed_) * listed_;
  char text[16];
  for (std::size_t at = 0; at < values_.size();) {
    out_ << "values";
    for (const std::size_t end = std::min(values_.size(), at + per_line); at < end; ++at) {
      const Field& f = *listed[at % listed_];
      const char* format = f.bytes == 2 ? " 0x%04x" : f.mask == 0xFF ? " 0x%02x" : " %u";
      std::snprintf(text, sizeof text, format, values_[at]);
      out_ << text;
    }
    out_ << '\n';
  }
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
