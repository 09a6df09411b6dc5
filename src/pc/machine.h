// SPDX-License-Identifier: GPL-3.0-or-later
// The emulated PC: its virtual clock, bus, 8254, port 0x61, interrupts, keyboard, BIOS
// services and text memory, and the host it syncs with.
#pragma once
#include <algorithm>
#include <cstdint>
#include <vector>

#include "pc/cpu_preset.h"
#include "pc/keyboard.h"
#include "pc/pit8254.h"
#include "pc/text_screen.h"
#include "pc/trace.h"
#include "pc/vtime.h"

namespace pc {

class Console;
class Machine;

// What the machine needs from the world around it: a live terminal with sound, or a script.
class Host {
 public:
  virtual ~Host() = default;
  // Called every sync interval of virtual time while the program runs: drain the speaker,
  // pace against the sound card, hand over keys typed meanwhile. May throw to end the run.
  virtual void sync(Machine& machine) = 0;
  // The BIOS read-key service found its buffer empty: let virtual time pass until a key may
  // have arrived (through press_key). May throw to end the run.
  virtual void wait_for_key(Machine& machine) = 0;
};

// Thrown by the read-key service when the machine has no host to wait on.
struct NoInput {};

// BIOS time-of-day service (interrupt 0x1A, function 0x00) results.
struct TimeOfDay {
  std::uint16_t high = 0;     // CX
  std::uint16_t low = 0;      // DX
  std::uint8_t midnight = 0;  // AL: nonzero once after the count passed midnight
};

// The emulated PC: CPU-speed model and virtual clock, port bus (8254 at 0x40-0x43, system
// control port B at 0x61), interrupt flag with IRQ0 and IRQ1, BIOS clock and keyboard
// services, text screen. Every CPU operation advances the virtual clock by its cost. The
// loops it may run in one step are in fast_paths.h.
class Machine {
 public:
  static constexpr std::uint16_t kPitPort = 0x40;
  static constexpr std::uint16_t kSystemPort = 0x61;
  static constexpr std::uint32_t kTicksPerDay = 0x1800B0;
  static constexpr VTime kDefaultSyncInterval = 5 * kUnitsPerMs;

  explicit Machine(const CpuPreset& cpu = default_cpu());

  const CpuPreset& cpu() const { return *cpu_; }
  VTime now() const { return now_; }

  // --- CPU instructions -----------------------------------------------------------------
  // Inline: the raw effects' passes are nothing but these.
  [[gnu::always_inline]] std::uint8_t in(std::uint16_t port) {
    advance(in_cost_);
    const std::uint8_t value = bus_in(port);
    if (port == kPitPort && poll_.step == Poll::Step::latched)
      poll_.step = Poll::Step::low_read;
    else if (port == kPitPort && poll_.step == Poll::Step::low_read)
      poll_.step = Poll::Step::high_read;
    else
      poll_broken();
    if (trace_) [[unlikely]]
      record_access(TraceEvent::Type::in, port, value);
    return value;
  }
  [[gnu::always_inline]] void out(std::uint16_t port, std::uint8_t value) {
    advance(out_cost_);
    bus_out(port, value);
    if (port == kPitPort + 3 && value == 0x00)
      note_latch();
    else
      poll_broken();
    if (trace_) [[unlikely]]
      record_access(TraceEvent::Type::out, port, value);
  }
  // Inline: every timer reading masks interrupts around its latch and reads.
  void disable_interrupts() {
    if (trace_) [[unlikely]]
      record(TraceEvent::Type::cli, 0, 0);
    set_interrupt_flag(false);
  }
  void enable_interrupts() {
    if (trace_) [[unlikely]]
      record(TraceEvent::Type::sti, 0, 0);
    set_interrupt_flag(true);
  }
  // pushf; cli — returns the saved interrupt flag
  bool save_and_disable_interrupts() {
    const bool was = if_;
    if (was) disable_interrupts();
    return was;
  }
  // popf
  void restore_interrupts(bool enabled) {
    if (enabled == if_) return;
    if (enabled)
      enable_interrupts();
    else
      disable_interrupts();
  }
  bool interrupts_enabled() const { return if_; }
  // dec/jnz count-down, 0 meaning 65536: one step of the clock, however long. Loading its
  // count into CX is the caller's.
  void spin(std::uint16_t count) {
    const std::uint32_t iterations = count == 0 ? 65536u : count;
    poll_broken();
    if (trace_) [[unlikely]]
      record_spin(iterations);
    if (iterations != spin_iterations_) price_spin(iterations);
    advance(spin_cost_);
  }
  // Runs the sequences one after the other, in one step of the clock.
  template <class... Works>
  [[gnu::always_inline]] void execute(Works... works) {
    advance((cost(works) + ...));
  }
  void mark(const char* name, std::uint32_t value);  // a trace annotation, no time

  // On by default; off, every polling loop and glide runs instruction by instruction (to
  // measure what the fast paths save, and to check them against).
  void set_fast_forward(bool on) { fast_forward_ = on; }

  // --- BIOS services --------------------------------------------------------------------
  TimeOfDay bios_time_of_day();
  std::uint16_t bios_read_key();  // waits through the host; scan code high, character low
  // Entry into a BIOS service implemented outside the machine: charges the call and traces it.
  void bios_call(std::uint8_t interrupt, std::uint8_t function);

  // --- devices --------------------------------------------------------------------------
  Pit8254& pit() { return pit_; }
  Keyboard& keyboard() { return keyboard_; }
  TextScreen& screen() { return screen_; }
  const TextScreen& screen() const { return screen_; }
  std::uint32_t ticks() const { return ticks_; }

  // A key press reaches the keyboard hardware now; the keyboard interrupt takes it into the
  // BIOS buffer at once if interrupts are enabled, else when they are enabled again.
  void press_key(std::uint16_t code);

  // Speaker level (port 0x61 bit 1 AND channel 2 OUT) and its changes. Each edge toggles
  // the level; edges_until brings them up to time t and returns those not yet taken.
  bool speaker_level();
  // Whether the level stays as it is for as long as the program leaves the ports alone: the
  // speaker is off, or counter 2's OUT has no change ahead.
  bool speaker_steady();
  std::vector<VTime>& edges_until(VTime t);
  void clear_edges() { edges_.clear(); }

  // --- time -----------------------------------------------------------------------------
  // Virtual time passes with the CPU idle (interrupts are still served), the host synced at
  // every sync interval on the way.
  void idle(VTime dt) { idle_until(now_ + dt); }
  void idle_until(VTime t);
  // Replay: the clock jumps to t with no CPU work, the host synced at every sync interval on
  // the way (so a jump of hours makes its sound a block at a time); devices act at exactly t.
  // Inline: most jumps of a replay meet no interrupt and no sync point.
  [[gnu::always_inline]] void jump_to(VTime t) {
    const VTime to = std::max(now_, t);
    if (to < next_event_) {
      now_ = to;
      return;
    }
    jump_through(t);
  }
  [[gnu::always_inline]] std::uint8_t bus_in(std::uint16_t port) {
    if (port == kSystemPort) return read_system_port();
    if (port >= kPitPort && port <= kPitPort + 3) return pit_.read(now_, port - kPitPort);
    return 0xFF;
  }
  [[gnu::always_inline]] void bus_out(std::uint16_t port, std::uint8_t value) {
    if (port >= kPitPort && port <= kPitPort + 3) {
      const unsigned reg = port - kPitPort;
      pit_.write(now_, reg, value);
      if (reg == 0 || (reg == 3 && (value >> 6) == 0 && (value & 0x30) != 0)) refresh_irq0();
    } else if (port == kSystemPort && (value & 0x0F) != system_latch_) {
      write_system_port(value);  // only when the gate or speaker bit changes
    }
  }

  void set_host(Host* host) { host_ = host; }
  Host* host() const { return host_; }
  // The program's standard output (nullptr: the console device, teletype on the screen).
  void set_console(Console* console) { console_ = console; }
  Console* console() const { return console_; }
  void set_sync_interval(VTime interval);
  // Events from now on go to `sink` with times relative to now (nullptr: tracing off).
  void set_trace(TraceSink* sink);
  TraceSink* trace() const { return trace_; }
  VTime trace_origin() const { return trace_origin_; }
  void end_trace();  // records the end event

  // Runs the code in its scope as the BIOS's: trace events made meanwhile are marked so.
  class BiosScope {
   public:
    explicit BiosScope(Machine& m) : m_(m) { ++m_.bios_depth_; }
    ~BiosScope() { --m_.bios_depth_; }
    BiosScope(const BiosScope&) = delete;
    BiosScope& operator=(const BiosScope&) = delete;

   private:
    Machine& m_;
  };

 private:
  friend class FastPaths;

  // Every CPU operation ends here; most of them meet no interrupt and no sync point.
  void advance(VTime dt) {
    const VTime target = now_ + dt;
    if (target < next_event_) {
      now_ = target;
      return;
    }
    advance_to(target);
  }
  void advance_to(VTime target);
  void update_next_event() { next_event_ = next_irq0_ < next_sync_ ? next_irq0_ : next_sync_; }
  void run_sync();
  void jump_through(VTime t);
  void jump_once(VTime t);
  // IRQ0 comes with each rising edge of counter 0's OUT. Takes the one at next_irq0_: served
  // when interrupts are enabled, kept pending by the interrupt controller (one request) while
  // they are masked; true when served.
  bool take_tick();
  void service_irq0();
  void service_irq1();
  // Enabling interrupts serves what waited while they were masked.
  void set_interrupt_flag(bool enabled) {
    const bool was = if_;
    if_ = enabled;
    if (enabled && !was && (irq0_pending_ || keyboard_.hardware_pending())) serve_pending_interrupts();
  }
  void serve_pending_interrupts();
  void refresh_irq0();
  void write_system_port(std::uint8_t value);
  // Bit 4 toggles with each memory refresh request, which counter 1 makes every 18 clocks
  // (15 us) as the BIOS programs it; bit 5 is counter 2's OUT.
  std::uint8_t read_system_port() {
    const bool refresh = (Pit8254::clock_of(now_) / 18) & 1;
    const bool out2 = pit_.out(now_, 2);
    return static_cast<std::uint8_t>(system_latch_ | (refresh ? 0x10 : 0) | (out2 ? 0x20 : 0));
  }
  void record(TraceEvent::Type type, std::uint16_t port, std::uint32_t value, const char* name = nullptr);
  void poll_broken() { poll_.step = Poll::Step::none; }
  VTime cost(Work w) const { return work_cost_[static_cast<int>(w)]; }
  void note_latch() {
    poll_.period = poll_.step == Poll::Step::high_read ? now_ - poll_.last : 0;
    poll_.last = now_;
    poll_.step = Poll::Step::latched;
  }
  void record_spin(std::uint32_t iterations);
  void price_spin(std::uint32_t iterations);
  void record_access(TraceEvent::Type type, std::uint16_t port, std::uint8_t value);

  const CpuPreset* cpu_;
  VTime now_ = 0;
  VTime in_cost_;
  VTime out_cost_;
  // The last count-down's length: the effects repeat one count for thousands of passes.
  std::uint32_t spin_iterations_ = 0;
  VTime spin_cost_ = 0;
  std::uint64_t spin_pass_clocks_;  // a pass of a count-down, and its last one
  std::uint64_t spin_last_clocks_;
  VTime work_cost_[kWorkKinds];
  Pit8254 pit_;
  Keyboard keyboard_;
  TextScreen screen_;
  std::uint8_t system_latch_ = 0x04;  // port 0x61 bits 0-3; bit 2 set: parity checks off
  std::vector<VTime> edges_;
  bool if_ = true;
  bool irq0_pending_ = false;
  VTime next_irq0_ = Pit8254::kNever;
  std::uint32_t ticks_ = 0;
  std::uint8_t midnight_ = 0;
  Host* host_ = nullptr;
  Console* console_ = nullptr;
  VTime sync_interval_ = kDefaultSyncInterval;
  VTime next_sync_ = kDefaultSyncInterval;
  VTime next_event_ = 0;  // the earlier of next_irq0_ and next_sync_
  bool in_sync_ = false;
  TraceSink* trace_ = nullptr;
  bool fast_forward_ = true;
  VTime trace_origin_ = 0;
  int bios_depth_ = 0;

  // What the machine saw of the current polling loop.
  struct Poll {
    enum class Step : std::uint8_t { none, latched, low_read, high_read, time_of_day };
    Step step = Step::none;
    VTime last = 0;    // time of the last latch command or time-of-day call
    VTime period = 0;  // time from one iteration's start to the next's, 0 when unknown
  };
  Poll poll_;
};

}  // namespace pc
