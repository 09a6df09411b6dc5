// SPDX-License-Identifier: GPL-3.0-or-later
// The polling loops repeated in one step (fast_paths.h states the rule they keep).
#include "pc/fast_paths.h"

namespace pc {

std::uint16_t FastPaths::skip_timer0_polls(Machine& m, std::uint16_t previous, std::uint32_t stop) {
  if ((m.trace_ && m.trace_->sees_every_poll()) || !m.fast_forward_ ||
      m.poll_.step != Machine::Poll::Step::high_read || m.poll_.period == 0)
    return previous;
  m.pit_.sync(0, m.now_);
  const Pit8254::Counter& c0 = m.pit_.counter(0);
  const Pit8254::Segment& seg = c0.seg;
  if (!seg.counting) return previous;
  // Readings (the CE complemented) rise steadily within a segment, from its first clock
  // whose CE fits 16 bits until the reload at its end.
  const std::uint64_t first = seg.start + (seg.ce_start > 0xFFFF ? 1 : 0);
  const std::uint64_t last_clock = Pit8254::clock_of(m.poll_.last);
  if (last_clock < first || last_clock >= seg.end) return previous;
  if (static_cast<std::uint16_t>(~Pit8254::ce_at(c0, last_clock)) != previous) return previous;
  std::uint64_t bound = seg.end;  // first clock whose reading would decide
  if (stop <= 0xFFFF) {
    // reading < stop  <=>  CE > 0xFFFF - stop
    const std::uint64_t floor_ce = 0xFFFF - stop;
    if (seg.ce_start <= floor_ce) return previous;
    bound = std::min(bound, seg.start + (seg.ce_start - floor_ce + seg.step - 1) / seg.step);
  }
  // The reading just made decides already (a wrap has just brought the stop within reach).
  if (bound <= last_clock) return previous;
  const VTime p = m.poll_.period;
  const VTime span = Pit8254::time_of(bound) - m.poll_.last;
  const VTime events = std::min(m.next_irq0_, m.next_sync_);
  if (span == 0 || events <= m.now_) return previous;
  const std::uint64_t k = std::min(span - 1, events - 1 - m.now_) / p;
  if (k == 0) return previous;
  m.now_ += k * p;
  m.poll_.last += k * p;
  return static_cast<std::uint16_t>(~Pit8254::ce_at(c0, Pit8254::clock_of(m.poll_.last)));
}

void FastPaths::skip_time_of_day_polls(Machine& m) {
  if ((m.trace_ && m.trace_->sees_every_poll()) || !m.fast_forward_ ||
      m.poll_.step != Machine::Poll::Step::time_of_day || m.poll_.period == 0)
    return;
  // Only the timer interrupt changes the tick count, so every call before its next edge
  // returns what the last one did.
  const VTime events = std::min(m.next_irq0_, m.next_sync_);
  if (events <= m.now_) return;
  const std::uint64_t k = (events - 1 - m.now_) / m.poll_.period;
  m.now_ += k * m.poll_.period;
  m.poll_.last += k * m.poll_.period;
}

}  // namespace pc
