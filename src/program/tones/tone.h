// SPDX-License-Identifier: GPL-3.0-or-later
// The tone and delay primitives: tone_on, tone_off, wait_ms and their calibration.
#pragma once
#include <cstdint>

// Tone and delay primitives: every millisecond-timed effect reaches the speaker through these.
namespace tones {

// Program-wide loop counters shared by the tone-timed effects; zero at program start. Each
// thread running the program has its own, as it has its own machine (constinit: no
// initialiser check on access).
extern constinit thread_local std::int16_t fx_i;
extern constinit thread_local std::int16_t fx_j;
// Counter 0 counts per millisecond: 2386 for a counter counting by two (mode 3), set to
// 1193 at start-up when the counter is found counting by one.
extern constinit thread_local std::uint32_t counts_per_ms;

// What the run time's start-up code does before the entry routine: clears the program-wide
// variables (and gives counts_per_ms its initial value). calibrate_wait follows.
void start_program();

// Starts or retunes a square-wave tone; frequencies below 19 Hz are ignored.
void tone_on(std::uint16_t freq);
void tone_off();
// Busy-waits ms milliseconds against counter 0.
void wait_ms(std::uint16_t ms);
// Counter 0's count, complemented so that it rises with time.
std::uint16_t read_timer0();
void calibrate_wait();

void beep_pair(std::uint16_t f1, std::uint16_t f2);
void tone_pulse(std::uint16_t freq, std::uint16_t ms, std::int16_t off_flag);

// The console's bell: a BEL character to standard output, which the console device rings
// through the BIOS (a redirected output only keeps the byte).
void bell();

}  // namespace tones
