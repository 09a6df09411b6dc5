// SPDX-License-Identifier: GPL-3.0-or-later
// The platform interface the demo code calls, bound per thread to one machine.
#pragma once
#include <cstdint>
#include <string_view>

#include "pc/bios_video.h"
#include "pc/cpu_preset.h"
#include "pc/fast_paths.h"
#include "pc/machine.h"

// The platform interface the demo code calls: the CPU's port and interrupt instructions, its
// count-down loop, the BIOS services and direct text memory. Each acts on the machine the
// calling thread bound with pc::Bind.
namespace pc {

namespace detail {
// Per thread, so that threads can each run a machine; constinit spares every access the
// check for a dynamic initialiser.
extern constinit thread_local Machine* bound_machine;
[[noreturn]] void no_machine_bound();
}  // namespace detail

inline Machine& machine() {
  if (!detail::bound_machine) [[unlikely]]
    detail::no_machine_bound();
  return *detail::bound_machine;
}

// Binds a machine to the platform interface for the lifetime of this object.
class Bind {
 public:
  explicit Bind(Machine& m);
  ~Bind();
  Bind(const Bind&) = delete;
  Bind& operator=(const Bind&) = delete;

 private:
  Machine* previous_;
};

// The program ends through the run time's exit with this status, standard output flushed;
// whoever runs the demo catches it.
struct ProgramExit {
  int status = 0;
};

[[gnu::always_inline]] inline std::uint8_t in(std::uint16_t port) { return machine().in(port); }
[[gnu::always_inline]] inline void out(std::uint16_t port, std::uint8_t value) { machine().out(port, value); }
inline void disable_interrupts() { machine().disable_interrupts(); }
inline void enable_interrupts() { machine().enable_interrupts(); }
inline bool save_and_disable_interrupts() { return machine().save_and_disable_interrupts(); }
inline void restore_interrupts(bool enabled) { machine().restore_interrupts(enabled); }
[[gnu::always_inline]] inline void spin(std::uint16_t count) { machine().spin(count); }
template <class... Works>
[[gnu::always_inline]] inline void execute(Works... works) {
  machine().execute(works...);
}
inline void mark(const char* name, std::uint32_t value) { machine().mark(name, value); }
// The fast paths (fast_paths.h): each does nothing where the loop must run for real.
inline std::uint16_t skip_timer0_polls(std::uint16_t previous, std::uint32_t stop) {
  return FastPaths::skip_timer0_polls(machine(), previous, stop);
}
inline bool run_timer0_pass(bool after_step, std::uint16_t& reading) {
  return FastPaths::run_timer0_pass(machine(), after_step, reading);
}
inline void skip_time_of_day_polls() { FastPaths::skip_time_of_day_polls(machine()); }
template <class NextDivisor>
std::uint32_t run_raw_passes(std::uint32_t most, std::uint16_t on, Work step, NextDivisor&& next_divisor) {
  return FastPaths::run_raw_passes(machine(), most, on, step, next_divisor);
}

inline TimeOfDay bios_time_of_day() { return machine().bios_time_of_day(); }
inline std::uint16_t bios_read_key() { return machine().bios_read_key(); }

inline TextScreen& video() { return machine().screen(); }
inline void bios_set_cursor(int row, int col) { bios_set_cursor(machine(), row, col); }
inline void bios_write_char_attr(std::uint8_t ch, std::uint8_t attr, std::uint16_t count) {
  bios_write_char_attr(machine(), ch, attr, count);
}
inline void bios_teletype(std::uint8_t ch) { bios_teletype(machine(), ch); }

// Standard output: the machine's console, or the console device when it has none.
void console_write(std::string_view text);

[[noreturn]] void exit_program(int status);

}  // namespace pc
