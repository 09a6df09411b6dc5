// SPDX-License-Identifier: GPL-3.0-or-later
// The 8254's counters in modes 0 to 5, advanced lazily over segments of clock edges.
#include "pc/pit8254.h"

namespace pc {

namespace {

// Mode 3: an even count N is high for N/2 clocks and low for N/2; an odd count high for
// (N+1)/2 and low for (N-1)/2. A count of 1, below the chip's minimum of 2, is taken as one
// clock high and one low: a 597 kHz square wave, far above hearing (docs/sound.md weighs the
// other reading, a count of 65536).
constexpr std::uint64_t high_length(std::uint32_t n) { return n == 1 ? 1 : (n + 1) / 2; }
constexpr std::uint64_t low_length(std::uint32_t n) { return n == 1 ? 1 : n / 2; }
// In mode 3 the CE is loaded with the count made even and falls by two per clock.
constexpr std::uint32_t half_ce(std::uint32_t n) { return n == 1 ? 0 : n & ~1u; }
constexpr std::uint8_t half_step(std::uint32_t n) { return n == 1 ? 0 : 2; }

}  // namespace

Pit8254::Pit8254() {
  // The state a PC BIOS leaves after its power-on self test: counter 0 in mode 3 with count
  // 65536 (IRQ0 at 18.2 Hz), counter 1 in mode 2 with count 18 (memory refresh), counter 2
  // in mode 3 with 0x533 (896 Hz), the divisor of its start-up beep, gate low.
  counters_[2].gate = false;
  write(0, 3, 0x36);
  write(0, 0, 0x00);
  write(0, 0, 0x00);
  write(0, 3, 0x54);
  write(0, 1, 18);
  write(0, 3, 0xB6);
  write(0, 2, 0x33);
  write(0, 2, 0x05);
}

void Pit8254::set_out(Counter& c, VTime t, bool level) {
  if (c.out == level) return;
  c.out = level;
  if (c.edges) c.edges->push_back(t);
}

void Pit8254::enter(Counter& c, Kind kind, std::uint64_t start, std::uint32_t ce, std::uint8_t step,
                    std::uint64_t length) {
  c.seg.kind = kind;
  c.seg.counting = step != 0;
  c.seg.step = step;
  c.seg.ce_start = ce;
  c.seg.start = start;
  c.seg.end = length == kNever ? kNever : start + length;
}

void Pit8254::catch_up(Counter& c, std::uint64_t clock) {
  while (c.seg.end <= clock) {
    // A running wave with no count waiting to be taken is steady: no walk half by half.
    if (running(c.seg.kind) && !c.reload_pending) {
      const bool square = c.seg.kind == Kind::high_half || c.seg.kind == Kind::low_half;
      if (c.edges && square) {
        square_edges(c, clock);
        return;
      }
      // Unheard, it moves on by whole periods (both halves in mode 3).
      if (!c.edges) {
        const std::uint64_t period = square ? high_length(c.n) + low_length(c.n) : c.n;
        const std::uint64_t periods = (clock - c.seg.end) / period;
        c.seg.start += periods * period;
        c.seg.end += periods * period;
      }
    }
    end_segment(c);
  }
}

void Pit8254::square_edges(Counter& c, std::uint64_t clock) {
  // The edges of a steady square wave up to `clock`, counted first and then written in one
  // run: the halves alternate, the one after the first edge lasting `next`, then `after`.
  const std::uint64_t high = high_length(c.n);
  const std::uint64_t low = low_length(c.n);
  const std::uint64_t next = c.out ? low : high;
  const std::uint64_t after = c.out ? high : low;
  const std::uint64_t first = c.seg.end;
  const std::uint64_t span = clock - first;
  const std::uint64_t pairs = span / (next + after);
  const std::uint64_t count = 1 + 2 * pairs + (span % (next + after) >= next ? 1 : 0);
  std::vector<VTime>& edges = *c.edges;
  const std::size_t old_size = edges.size();
  // As many as memory holds: a size_t on 32-bit hosts too.
  edges.resize(old_size + static_cast<std::size_t>(count));
  VTime* out = edges.data() + old_size;
  std::uint64_t e = first;
  for (std::uint64_t i = 0; i < 2 * pairs; i += 2) {
    out[i] = time_of(e);
    out[i + 1] = time_of(e + next);
    e += next + after;
  }
  // Past the whole pairs: the edge at `e`, and maybe the one a `next` later.
  out[2 * pairs] = time_of(e);
  if (count % 2 == 0) {
    e += next;
    out[count - 1] = time_of(e);
  } else {
    c.out = !c.out;
  }
  c.seg.kind = c.out ? Kind::high_half : Kind::low_half;
  c.seg.start = e;
  c.seg.end = e + (c.out ? high : low);
}

void Pit8254::start_cycle(Counter& c, std::uint64_t clock) {
  const VTime t = time_of(clock);
  c.n = c.count;
  c.reload_pending = false;
  c.null_count = false;
  switch (c.mode) {
    case 3:
      set_out(c, t, true);
      enter(c, Kind::high_half, clock, half_ce(c.n), half_step(c.n), high_length(c.n));
      break;
    case 2:
      if (c.n < 2) c.n = 2;
      set_out(c, t, true);
      enter(c, Kind::rate_high, clock, c.n, 1, c.n - 1);
      break;
    case 0:
    case 1:
      set_out(c, t, false);
      enter(c, Kind::terminal, clock, c.n, 1, c.n);
      break;
    default:  // 4, 5
      set_out(c, t, true);
      enter(c, Kind::terminal, clock, c.n, 1, c.n);
      break;
  }
  if ((c.mode == 0 || c.mode == 4) && !c.gate) {
    c.seg.counting = false;
    c.seg.end = kNever;
    c.suspended = true;
  }
}

void Pit8254::end_segment(Counter& c) {
  const std::uint64_t e = c.seg.end;
  const VTime t = time_of(e);
  // Modes 2 and 3 take a count written while running at the end of the half or period.
  auto reload = [&c] {
    if (c.reload_pending) {
      c.n = c.mode == 2 && c.count < 2 ? 2 : c.count;
      c.reload_pending = false;
      c.null_count = false;
    }
  };
  switch (c.seg.kind) {
    case Kind::preload:
      start_cycle(c, e);
      break;
    case Kind::high_half:
      set_out(c, t, false);
      reload();
      enter(c, Kind::low_half, e, half_ce(c.n), half_step(c.n), low_length(c.n));
      break;
    case Kind::low_half:
      set_out(c, t, true);
      reload();
      enter(c, Kind::high_half, e, half_ce(c.n), half_step(c.n), high_length(c.n));
      break;
    case Kind::rate_high:
      set_out(c, t, false);
      enter(c, Kind::rate_low, e, 1, 1, 1);
      break;
    case Kind::rate_low:
      set_out(c, t, true);
      reload();
      enter(c, Kind::rate_high, e, c.n, 1, c.n - 1);
      break;
    case Kind::terminal:
      if (c.mode == 0 || c.mode == 1) {
        set_out(c, t, true);
        enter(c, Kind::done, e, 0, 1, kNever);
      } else {
        set_out(c, t, false);
        enter(c, Kind::strobe, e, 0, 1, 1);
      }
      break;
    case Kind::strobe:
      set_out(c, t, true);
      enter(c, Kind::done, e, 0xFFFF, 1, kNever);
      break;
    case Kind::waiting:
    case Kind::done:
      break;
  }
}

void Pit8254::control(VTime t, std::uint8_t value) {
  const unsigned select = value >> 6;
  const std::uint64_t clock = clock_of(t);
  if (select == 3) {  // read-back command
    for (unsigned i = 0; i < 3; ++i) {
      if (!(value & (2u << i))) continue;
      Counter& c = counters_[i];
      sync_clock(c, clock);
      if (!(value & 0x20)) latch(c, clock);
      if (!(value & 0x10) && !c.status_latched) {
        c.status = static_cast<std::uint8_t>((c.out ? 0x80 : 0) | (c.null_count ? 0x40 : 0) |
                                             (c.access << 4) | (c.mode << 1));
        c.status_latched = true;
      }
    }
    return;
  }
  // A mode word (write() takes the latch commands).
  Counter& c = counters_[select];
  const unsigned access = (value >> 4) & 3;
  sync_clock(c, clock);
  std::uint8_t mode = (value >> 1) & 7;
  if (mode > 5) mode = static_cast<std::uint8_t>(mode - 4);
  c.mode = mode;
  c.access = static_cast<std::uint8_t>(access);
  c.write_msb_next = false;
  c.read_msb_next = false;
  c.latched = false;
  c.null_count = true;
  c.count_written = false;
  c.reload_pending = false;
  c.suspended = false;
  // The control word resets the counter: OUT takes its mode's initial level (low only in
  // mode 0) and nothing counts until a whole count has been written.
  set_out(c, t, mode != 0);
  enter(c, Kind::waiting, clock, ce_at(c, clock), 0, kNever);
}

void Pit8254::count_complete(Counter& c, VTime t) {
  const std::uint64_t clock = clock_of(t);
  c.count_written = true;
  c.null_count = true;
  switch (c.mode) {
    case 2:
    case 3:
      if (running(c.seg.kind)) {
        c.reload_pending = true;
      } else if (c.seg.kind == Kind::waiting && c.gate) {
        enter(c, Kind::preload, clock, c.seg.ce_start, 0, 1);
      }
      break;
    case 0:
    case 4:
      c.suspended = false;
      enter(c, Kind::preload, clock, ce_at(c, clock), 0, 1);
      break;
    default:  // modes 1 and 5 wait for a rising GATE
      break;
  }
}

void Pit8254::write_slow(VTime t, unsigned reg, std::uint8_t value) {
  if (reg == 3) {
    control(t, value);
    return;
  }
  Counter& c = counters_[reg];
  sync_clock(c, clock_of(t));
  std::uint32_t count = 0;
  switch (c.access) {
    case 1:
      count = value;
      break;
    case 2:
      count = std::uint32_t{value} << 8;
      break;
    default:
      if (!c.write_msb_next) {
        c.lsb = value;
        c.write_msb_next = true;
        // Mode 0 stops counting, OUT low, as soon as the first byte of a new count arrives.
        if (c.mode == 0 && c.seg.kind != Kind::waiting) {
          set_out(c, t, false);
          enter(c, Kind::waiting, clock_of(t), ce_at(c, clock_of(t)), 0, kNever);
        }
        return;
      }
      count = c.lsb | (std::uint32_t{value} << 8);
      c.write_msb_next = false;
      break;
  }
  c.count = count == 0 ? 65536 : count;
  count_complete(c, t);
}

std::uint8_t Pit8254::read_slow(VTime t, unsigned reg) {
  if (reg == 3) return 0xFF;  // the control register cannot be read
  Counter& c = counters_[reg];
  const std::uint64_t clock = clock_of(t);
  sync_clock(c, clock);
  if (c.status_latched) {
    c.status_latched = false;
    return c.status;
  }
  auto byte_of = [&c](std::uint16_t v, bool& msb_next) -> std::uint8_t {
    switch (c.access) {
      case 1:
        return static_cast<std::uint8_t>(v);
      case 2:
        return static_cast<std::uint8_t>(v >> 8);
      default: {
        const bool msb = msb_next;
        msb_next = !msb_next;
        return static_cast<std::uint8_t>(msb ? v >> 8 : v);
      }
    }
  };
  if (c.latched) {
    const std::uint8_t b = byte_of(c.latch, c.latch_msb_next);
    if (c.access != 3 || !c.latch_msb_next) c.latched = false;
    return b;
  }
  return byte_of(ce_at(c, clock), c.read_msb_next);
}

void Pit8254::set_gate(VTime t, unsigned channel, bool high) {
  Counter& c = counters_[channel];
  const std::uint64_t clock = clock_of(t);
  sync_clock(c, clock);
  if (c.gate == high) return;
  c.gate = high;
  switch (c.mode) {
    case 2:
    case 3:
      if (!high) {
        // GATE low forces OUT high at once and stops the count.
        set_out(c, t, true);
        c.reload_pending = false;
        enter(c, Kind::waiting, clock, ce_at(c, clock), 0, kNever);
      } else if (c.count_written) {
        // A rising GATE starts afresh from the last count written, from the next clock.
        enter(c, Kind::preload, clock, c.seg.ce_start, 0, 1);
      }
      break;
    case 0:
    case 4:
      if (!high && c.seg.counting) {
        enter(c, c.seg.kind, clock, ce_at(c, clock), 0, kNever);
        c.suspended = true;
      } else if (high && c.suspended) {
        c.suspended = false;
        const std::uint32_t ce = c.seg.ce_start;
        std::uint64_t length = kNever;
        if (c.seg.kind == Kind::terminal) length = ce == 0 ? 65536 : ce;
        if (c.seg.kind == Kind::strobe) length = 1;
        enter(c, c.seg.kind, clock + 1, ce, 1, length);
      }
      break;
    default:  // modes 1 and 5 trigger on the rising edge
      if (high && c.count_written) enter(c, Kind::preload, clock, ce_at(c, clock), 0, 1);
      break;
  }
}

VTime Pit8254::next_rising_edge(unsigned channel, VTime t) {
  Counter& real = counters_[channel];
  sync_clock(real, clock_of(t));
  Counter c = real;
  c.edges = nullptr;
  for (int i = 0; i < 6 && c.seg.end != kNever; ++i) {
    const bool before = c.out;
    end_segment(c);
    if (!before && c.out) return time_of(c.seg.start);
  }
  return kNever;
}

}  // namespace pc
