// SPDX-License-Identifier: GPL-3.0-or-later
// The Intel 8254 programmable interval timer, its three counters run up to a time.
#pragma once
#include <cstdint>
#include <limits>
#include <vector>

#include "pc/vtime.h"

namespace pc {

// Intel 8254 programmable interval timer, binary counting, fed by the 1,193,181 Hz clock.
//
// Each counter is advanced lazily: its state is a segment of clock edges over which OUT is
// constant and the counting element (CE) falls linearly, so reading it or finding its next
// edge is arithmetic, never a walk over clocks. Clock edge k happens at k * kUnitsPerPitClock;
// an access at time t sees every edge up to floor(t / kUnitsPerPitClock) and acts from the
// next edge on, as the chip samples its inputs on the clock.
class Pit8254 {
 public:
  static constexpr std::uint64_t kNever = std::numeric_limits<std::uint64_t>::max();

  enum class Kind : std::uint8_t {
    waiting,    // no count yet, or stopped by its gate
    preload,    // count written; it reaches the CE at the segment's end
    high_half,  // mode 3, OUT high
    low_half,   // mode 3, OUT low
    rate_high,  // mode 2, OUT high until the CE reaches 1
    rate_low,   // mode 2, OUT low for the one clock at CE 1
    terminal,   // modes 0/1/4/5 counting towards the terminal count
    strobe,     // modes 4/5, OUT low for one clock at the terminal count
    done,       // modes 0/1/4/5 after the terminal count: OUT steady, CE wraps on
  };

  struct Segment {
    Kind kind = Kind::waiting;
    bool counting = false;  // CE falls by `step` per clock
    std::uint8_t step = 0;
    std::uint32_t ce_start = 0;  // CE at clock `start` (up to 65536)
    std::uint64_t start = 0;     // clock index at which the CE held ce_start
    std::uint64_t end = kNever;  // clock index of the segment's transition
  };

  struct Counter {
    std::uint8_t mode = 0;
    std::uint8_t access = 3;      // 1 LSB, 2 MSB, 3 LSB then MSB
    std::uint32_t count = 65536;  // last complete count written, 0 stored as 65536
    bool count_written = false;
    bool write_msb_next = false;
    bool read_msb_next = false;
    std::uint8_t lsb = 0;
    bool latched = false;
    bool latch_msb_next = false;
    std::uint16_t latch = 0;
    bool status_latched = false;
    std::uint8_t status = 0;
    bool null_count = true;
    bool gate = true;
    bool out = true;
    bool reload_pending = false;  // modes 2/3: a new count applies at the end of the half/period
    bool suspended = false;       // modes 0/4 with GATE low: CE frozen
    std::uint32_t n = 65536;      // count of the running cycle
    Segment seg;
    // When set, every OUT change is appended here as its virtual time.
    std::vector<VTime>* edges = nullptr;
  };

  Pit8254();

  // Register 0..2 is a counter's data port, 3 the control word register.
  [[gnu::always_inline]] void write(VTime t, unsigned reg, std::uint8_t value) {
    // The counter latch command, the first step of every timer reading.
    if (reg == 3 && (value & 0x30) == 0 && value < 0xC0) {
      latch(counters_[value >> 6], clock_of(t));
      return;
    }
    // The first byte of a two-byte count changes nothing else (but in mode 0): the common
    // half of every divisor load stays inline.
    if (reg < 3) {
      Counter& c = counters_[reg];
      if (c.access == 3 && !c.write_msb_next && c.mode != 0) {
        c.lsb = value;
        c.write_msb_next = true;
        return;
      }
      // The second byte of a count for a running square or rate wave: it waits for the end
      // of the half or period in progress.
      const std::uint64_t clock = clock_of(t);
      if (c.access == 3 && (c.mode == 2 || c.mode == 3) && c.seg.end > clock && running(c.seg.kind)) {
        const std::uint32_t count = c.lsb | (std::uint32_t{value} << 8);
        c.count = count == 0 ? 65536 : count;
        c.write_msb_next = false;
        c.count_written = true;
        c.null_count = true;
        c.reload_pending = true;
        return;
      }
    }
    write_slow(t, reg, value);
  }
  [[gnu::always_inline]] std::uint8_t read(VTime t, unsigned reg) {
    // A latched two-byte count, low byte then high, as a timer reading takes it.
    if (reg < 3 && counters_[reg].latched && counters_[reg].access == 3 && !counters_[reg].status_latched) {
      Counter& c = counters_[reg];
      sync_clock(c, clock_of(t));
      const bool msb = c.latch_msb_next;
      c.latch_msb_next = !msb;
      c.latched = !msb;
      return static_cast<std::uint8_t>(msb ? c.latch >> 8 : c.latch);
    }
    return read_slow(t, reg);
  }
  void set_gate(VTime t, unsigned channel, bool high);
  bool out(VTime t, unsigned channel) {
    sync(channel, t);
    return counters_[channel].out;
  }

  // Applies every clock edge up to time t.
  void sync(unsigned channel, VTime t) { sync_clock(counters_[channel], clock_of(t)); }
  // Where OUT changes go (nullptr: nowhere). Sync the counter first.
  void route_edges(unsigned channel, std::vector<VTime>* edges) { counters_[channel].edges = edges; }

  const Counter& counter(unsigned channel) const { return counters_[channel]; }
  // Whether a latch command and the two reads of a two-byte count would take counter
  // `channel`'s fast path: no count or status latched yet, low byte then high byte.
  bool reads_latched_count(unsigned channel) const {
    const Counter& c = counters_[channel];
    return !c.latched && !c.status_latched && c.access == 3;
  }
  // The counter latch command at `latch_at` and the reads of both bytes, the last at
  // `read_at`, in one: what the latch took, and the counter as the last read leaves it. Only
  // where reads_latched_count().
  std::uint16_t latch_and_read(unsigned channel, VTime latch_at, VTime read_at) {
    Counter& c = counters_[channel];
    latch(c, clock_of(latch_at));
    sync_clock(c, clock_of(read_at));
    c.latched = false;
    c.latch_msb_next = false;
    return c.latch;
  }
  // The CE as the chip holds it at clock c of the current segment (16-bit, 65536 reads as 0).
  static std::uint16_t ce_at(const Counter& c, std::uint64_t clock) {
    if (!c.seg.counting || clock < c.seg.start) return static_cast<std::uint16_t>(c.seg.ce_start);
    const std::uint64_t fallen = std::uint64_t{c.seg.step} * (clock - c.seg.start);
    return static_cast<std::uint16_t>(c.seg.ce_start - fallen);
  }
  // Time of the first rising OUT edge strictly after time t (kNever if none is due).
  VTime next_rising_edge(unsigned channel, VTime t);

  static constexpr std::uint64_t clock_of(VTime t) { return t / kUnitsPerPitClock; }
  static constexpr bool running(Kind k) {
    return k == Kind::high_half || k == Kind::low_half || k == Kind::rate_high || k == Kind::rate_low;
  }
  static constexpr VTime time_of(std::uint64_t clock) { return clock * kUnitsPerPitClock; }

 private:
  static void sync_clock(Counter& c, std::uint64_t clock) {
    if (c.seg.end > clock) return;
    catch_up(c, clock);
  }
  static void catch_up(Counter& c, std::uint64_t clock);
  // Later latch commands are ignored until the latched count has been read.
  static void latch(Counter& c, std::uint64_t clock) {
    sync_clock(c, clock);
    if (c.latched) return;
    c.latch = ce_at(c, clock);
    c.latched = true;
    c.latch_msb_next = false;
  }
  std::uint8_t read_slow(VTime t, unsigned reg);
  static void square_edges(Counter& c, std::uint64_t clock);
  void write_slow(VTime t, unsigned reg, std::uint8_t value);
  static void end_segment(Counter& c);
  static void start_cycle(Counter& c, std::uint64_t clock);
  static void set_out(Counter& c, VTime t, bool level);
  static void enter(Counter& c, Kind kind, std::uint64_t start, std::uint32_t ce, std::uint8_t step,
                    std::uint64_t length);
  void control(VTime t, std::uint8_t value);
  void count_complete(Counter& c, VTime t);

  Counter counters_[3];
};

}  // namespace pc
