// SPDX-License-Identifier: GPL-3.0-or-later
// The emulated PC's clock, interrupts, BIOS services and bus, out of line.
#include "pc/machine.h"

#include <algorithm>

namespace pc {

namespace {

struct SyncGuard {
  explicit SyncGuard(bool& flag) : flag_(flag) { flag_ = true; }
  ~SyncGuard() { flag_ = false; }
  bool& flag_;
};

}  // namespace

Machine::Machine(const CpuPreset& cpu)
    : cpu_(&cpu),
      in_cost_(cpu.port_in()),
      out_cost_(cpu.port_out()),
      spin_pass_clocks_(cpu.count_down_pass_clocks()),
      spin_last_clocks_(cpu.count_down_last_clocks()) {
  for (int w = 0; w < kWorkKinds; ++w) work_cost_[w] = cpu.work(static_cast<Work>(w));
  refresh_irq0();
}

void Machine::record(TraceEvent::Type type, std::uint16_t port, std::uint32_t value, const char* name) {
  trace_->record(TraceEvent{now_ - trace_origin_, type, bios_depth_ > 0, port, value, name});
}

void Machine::set_trace(TraceSink* sink) {
  trace_ = sink;
  trace_origin_ = now_;
}

void Machine::end_trace() {
  if (trace_) record(TraceEvent::Type::end, 0, 0);
}

void Machine::set_sync_interval(VTime interval) {
  sync_interval_ = interval;
  next_sync_ = (now_ / interval + 1) * interval;
  update_next_event();
}

void Machine::refresh_irq0() {
  next_irq0_ = pit_.next_rising_edge(0, now_);
  update_next_event();
}

// --- time -----------------------------------------------------------------------------------

bool Machine::take_tick() {
  const VTime edge = next_irq0_;
  const bool served = if_;
  if (served)
    service_irq0();
  else
    irq0_pending_ = true;
  next_irq0_ = pit_.next_rising_edge(0, edge);
  return served;
}

void Machine::advance_to(VTime target) {
  // A tick's handler pushes the rest of the work later.
  while (next_irq0_ <= target) {
    const VTime edge = next_irq0_;
    if (take_tick()) {
      now_ = std::max(now_, edge);
      target += work_cost_[static_cast<int>(Work::irq_handler)];
    }
  }
  now_ = target;
  if (now_ >= next_sync_ && !in_sync_) run_sync();
}

void Machine::idle_until(VTime t) {
  // The processor waits for a time, not for a number of its own steps: a timer interrupt
  // served meanwhile runs in time it would have spent waiting, so the wait ends at t unless a
  // handler is still running then, wherever the host's syncs fall.
  while (now_ < t) {
    const VTime until = std::min(t, next_sync_);
    while (next_irq0_ <= until) {
      const VTime edge = next_irq0_;
      if (take_tick()) now_ = std::max(now_, edge) + work_cost_[static_cast<int>(Work::irq_handler)];
    }
    now_ = std::max(now_, until);
    update_next_event();
    if (now_ >= next_sync_ && !in_sync_) run_sync();
  }
}

void Machine::jump_through(VTime t) {
  if (host_ && !in_sync_)
    while (next_sync_ < t) jump_once(next_sync_);
  jump_once(t);
}

void Machine::jump_once(VTime t) {
  while (next_irq0_ <= t) take_tick();
  now_ = std::max(now_, t);
  update_next_event();
  if (now_ >= next_sync_ && !in_sync_) run_sync();
}

void Machine::run_sync() {
  SyncGuard guard(in_sync_);
  next_sync_ = (now_ / sync_interval_ + 1) * sync_interval_;
  update_next_event();
  if (host_) host_->sync(*this);
}

void Machine::service_irq0() {
  poll_broken();
  if (++ticks_ >= kTicksPerDay) {
    ticks_ = 0;
    midnight_ = 1;
  }
}

void Machine::service_irq1() {
  const std::size_t handled = keyboard_.interrupt();
  if (handled == 0) return;
  poll_broken();
  advance(handled * work_cost_[static_cast<int>(Work::irq_handler)]);
}

void Machine::serve_pending_interrupts() {
  if (irq0_pending_) {
    irq0_pending_ = false;
    service_irq0();
    advance(work_cost_[static_cast<int>(Work::irq_handler)]);
  }
  if (keyboard_.hardware_pending()) service_irq1();
}

// --- CPU instructions ---------------------------------------------------------------------

void Machine::record_access(TraceEvent::Type type, std::uint16_t port, std::uint8_t value) {
  record(type, port, value);
}

void Machine::record_spin(std::uint32_t iterations) { record(TraceEvent::Type::spin, 0, iterations); }

void Machine::price_spin(std::uint32_t iterations) {
  spin_iterations_ = iterations;
  spin_cost_ = cpu_->cycles(CpuPreset::count_down_clocks(iterations, spin_pass_clocks_, spin_last_clocks_));
}

void Machine::mark(const char* name, std::uint32_t value) {
  if (trace_) record(TraceEvent::Type::mark, 0, value, name);
}

// --- BIOS services ------------------------------------------------------------------------

TimeOfDay Machine::bios_time_of_day() {
  advance(work_cost_[static_cast<int>(Work::bios_service)]);
  if (trace_) record(TraceEvent::Type::bios, 0x1A, 0x00);
  // The service runs with interrupts enabled, as a PC BIOS's does, so a pending timer tick
  // is counted even when the caller has them masked; its iret restores the caller's flag.
  const bool saved = if_;
  const Poll poll = poll_;
  set_interrupt_flag(true);
  const bool clean = poll_.step == poll.step;
  TimeOfDay result{static_cast<std::uint16_t>(ticks_ >> 16), static_cast<std::uint16_t>(ticks_), midnight_};
  midnight_ = 0;
  if_ = saved;
  poll_.period = clean && poll.step == Poll::Step::time_of_day ? now_ - poll.last : 0;
  poll_.last = now_;
  poll_.step = Poll::Step::time_of_day;
  return result;
}

std::uint16_t Machine::bios_read_key() {
  advance(work_cost_[static_cast<int>(Work::bios_service)]);
  if (trace_) record(TraceEvent::Type::bios, 0x16, 0x00);
  const bool saved = if_;
  set_interrupt_flag(true);
  while (!keyboard_.has_key()) {
    if (!host_) throw NoInput{};
    host_->wait_for_key(*this);
  }
  const std::uint16_t code = keyboard_.pop();
  if_ = saved;
  poll_broken();
  return code;
}

void Machine::bios_call(std::uint8_t interrupt, std::uint8_t function) {
  advance(work_cost_[static_cast<int>(Work::bios_service)]);
  if (trace_) record(TraceEvent::Type::bios, interrupt, function);
}

void Machine::press_key(std::uint16_t code) {
  keyboard_.press(code);
  if (if_) service_irq1();
}

// --- bus ----------------------------------------------------------------------------------

void Machine::write_system_port(std::uint8_t value) {
  pit_.sync(2, now_);
  const bool was_sounding = (system_latch_ & 2) && pit_.counter(2).out;
  system_latch_ = value & 0x0F;
  const bool connected = system_latch_ & 2;
  pit_.route_edges(2, connected ? &edges_ : nullptr);
  const bool sounding = connected && pit_.counter(2).out;
  if (sounding != was_sounding) edges_.push_back(now_);
  pit_.set_gate(now_, 2, system_latch_ & 1);
}

bool Machine::speaker_level() {
  pit_.sync(2, now_);
  return (system_latch_ & 2) && pit_.counter(2).out;
}

bool Machine::speaker_steady() {
  pit_.sync(2, now_);
  return !(system_latch_ & 2) || pit_.counter(2).seg.end == Pit8254::kNever;
}

std::vector<VTime>& Machine::edges_until(VTime t) {
  pit_.sync(2, std::min(t, now_));
  return edges_;
}

}  // namespace pc
