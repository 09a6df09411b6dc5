// SPDX-License-Identifier: GPL-3.0-or-later
// The Gross! pull-down's effects and item table.
#include "program/effects/gross.h"

#include <array>

#include "program/effects/word.h"

namespace effects {

using tones::fx_i;
using tones::fx_j;
using tones::tone_off;
using tones::wait_ms;

// A ladder of 1 ms bursts, 80 to 5270 Hz in 10 Hz steps.
void fx_distress() {
  Word f = 80;
  for (fx_i = 1; fx_i < 521; ++fx_i) {
    tone_on(f);
    wait_ms(1);
    tone_off();
    f = wrap(f + 10);
  }
}

// A sweep from 2000 to 4595 Hz in 1 ms steps, each followed by an instant of 500 Hz.
void fx_expanse() {
  for (fx_i = 1; fx_i < 6; ++fx_i) {
    Word f = 2000;
    for (fx_j = 1; fx_j < 521; ++fx_j) {
      tone_on(f);
      wait_ms(1);
      tone_on(500);
      wait_ms(0);
      f = wrap(f + 5);
      zero_wait_loop_step();
    }
    tone_off();
  }
}

// Two frequencies stepped apart without a break, set once: a starts at 10, so its first two
// values are ignored and from the third on it is negative, 65526 Hz and less, far above
// hearing. Its counters are its own; the only silence comes at the end.
void fx_stronger() {
  Word a = 10;
  Word b = 1010;
  for (Word pass = 1; pass < 3; ++pass) {
    for (int half = 0; half < 2; ++half) {
      for (Word step = 1; step < 101; ++step) {
        tone_on(a);
        wait_ms(10);
        a = wrap(a - 10);
        tone_on(b);
        wait_ms(5);
        b = wrap(b + 10);
      }
    }
  }
  tone_off();
}

// Three groups of eight chirps (1000 Hz retuned to 1300 Hz), each group followed by 1.5 s of
// silence; fx_j counts the groups, fx_i the chirps.
void fx_clatter2() {
  for (fx_j = 1; fx_j < 4; ++fx_j) {
    for (fx_i = 1; fx_i < 9; ++fx_i) {
      tone_on(1000);
      wait_ms(80);
      tone_on(1300);
      wait_ms(60);
      tone_off();
    }
    wait_ms(1500);
  }
}

// A falling sweep, 7000 down to 20 Hz, each step followed by 1 ms of 200 Hz and silence.
void fx_photons() {
  Word f = 7000;
  for (fx_i = 1; fx_i < 700; ++fx_i) {
    tone_on(f);
    wait_ms(1);
    tone_on(200);
    wait_ms(1);
    tone_off();
    f = wrap(f - 10);
  }
}

// 900 and 100 Hz alternated, 1 ms and 2 ms, in ten bursts.
void fx_harddisk() {
  for (fx_i = 1; fx_i < 11; ++fx_i) {
    for (fx_j = 1; fx_j < 101; ++fx_j) {
      tone_on(900);
      wait_ms(1);
      tone_on(100);
      wait_ms(2);
    }
    tone_off();
  }
}

// Twenty sweeps from 1000 to 3595 Hz, paced by the calls alone.
void fx_temper() {
  for (fx_i = 1; fx_i < 21; ++fx_i) {
    Word f = 1000;
    for (fx_j = 1; fx_j < 521; ++fx_j) {
      tone_on(f);
      wait_ms(0);
      f = wrap(f + 5);
      zero_wait_loop_step();
    }
    tone_off();
  }
}

namespace {

// Row, label, hot character, tag, routine, routine name, timing, nominal length.
constexpr std::array<Item, 10> kItems{{
    {0, "  Hazards    ", 'H', 35, nullptr, nullptr, Timing::tone, 0},
    {1, "  Distress   ", 'D', 36, fx_distress, "fx_distress", Timing::tone, 520},
    {2, "  Expanse    ", 'E', 37, fx_expanse, "fx_expanse", Timing::tone, 2600},
    {3, "  Stronger   ", 'S', 38, fx_stronger, "fx_stronger", Timing::tone, 6000},
    {4, "  Clatter2   ", 'C', 39, fx_clatter2, "fx_clatter2", Timing::tone, 7860},
    {5, "  Photons    ", 'P', 40, fx_photons, "fx_photons", Timing::tone, 1398},
    {6, "  HardDisk   ", 'H', 41, fx_harddisk, "fx_harddisk", Timing::tone, 3000},
    {7, "  Temper     ", 'T', 42, fx_temper, "fx_temper", Timing::tone, 0},
    {8, "  DeFender   ", 'F', 43, nullptr, nullptr, Timing::tone, 0},
    {9, "  POlish     ", 'O', 44, nullptr, nullptr, Timing::tone, 0},
}};

}  // namespace

std::span<const Item> gross_items() { return kItems; }

}  // namespace effects
