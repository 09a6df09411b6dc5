// SPDX-License-Identifier: GPL-3.0-or-later
// The Wild pull-down's effects and item table.
#include "program/effects/wild.h"

#include <array>

#include "program/effects/word.h"

namespace effects {

using tones::beep_pair;
using tones::fx_i;
using tones::fx_j;
using tones::tone_off;
using tones::wait_ms;

// Ten unbroken glides from 4000 to 7633 Hz in 2 ms steps.
void fx_ontimes() {
  for (fx_i = 1; fx_i < 11; ++fx_i) {
    Word f = 4000;
    for (fx_j = 1; fx_j < 521; ++fx_j) {
      tone_on(f);
      wait_ms(2);
      f = wrap(f + 7);
    }
    tone_off();
  }
}

// Ten times: a pause, two low-high beep pairs, a pause, two high-low beep pairs.
void fx_error() {
  for (fx_i = 1; fx_i < 11; ++fx_i) {
    wait_ms(400);
    beep_pair(100, 200);
    beep_pair(100, 200);
    wait_ms(400);
    beep_pair(200, 100);
    beep_pair(200, 100);
  }
}

// Two sweeps crossing, alternating every 2 ms. Neither is reset between passes, so the
// falling one goes below zero in pass 3 and reaches tone_on as 65526 Hz and less.
void fx_vapor() {
  Word u = 10;
  Word d = 4000;
  for (fx_i = 1; fx_i < 6; ++fx_i) {
    for (fx_j = 1; fx_j < 200; ++fx_j) {
      tone_on(u);
      wait_ms(2);
      tone_on(d);
      wait_ms(2);
      u = wrap(u + 10);
      d = wrap(d - 10);
    }
    tone_off();
  }
}

// Five rises over 200 steps of 5 ms: both runs raise the frequency, 10 (ignored) to 2000 Hz.
void fx_blink() {
  for (fx_i = 1; fx_i < 6; ++fx_i) {
    Word f = 10;
    for (fx_j = 1; fx_j < 101; ++fx_j) {
      tone_on(f);
      wait_ms(5);
      f = wrap(f + 10);
    }
    for (fx_j = 1; fx_j < 101; ++fx_j) {
      tone_on(f);
      wait_ms(5);
      f = wrap(f + 10);
    }
    tone_off();
  }
}

// A falling chirp: 120 beeps of 8 ms, 1500 down to 310 Hz.
void fx_sharkys() {
  Word f = 1500;
  for (fx_i = 1; fx_i < 121; ++fx_i) {
    tone_on(f);
    wait_ms(8);
    tone_off();
    f = wrap(f - 10);
  }
}

// Two mirrored sweeps interleaved, played twice, silenced only at the very end. Its counters
// are its own: fx_i and fx_j are left as they were.
void fx_magical() {
  Word a = 10;
  Word b = 1010;
  for (Word pass = 1; pass < 3; ++pass) {
    for (Word step = 1; step < 101; ++step) {
      tone_on(a);
      wait_ms(10);
      a = wrap(a + 10);
      tone_on(b);
      wait_ms(5);
      b = wrap(b - 10);
    }
    for (Word step = 1; step < 101; ++step) {
      tone_on(a);
      wait_ms(10);
      a = wrap(a - 10);
      tone_on(b);
      wait_ms(5);
      b = wrap(b + 10);
    }
  }
  tone_off();
}

// Five rising runs, each 1 ms step followed by a flick to 800 Hz as long as the calls take.
void fx_force() {
  for (fx_i = 1; fx_i < 6; ++fx_i) {
    Word f = 1000;
    for (fx_j = 1; fx_j < 521; ++fx_j) {
      tone_on(f);
      wait_ms(1);
      tone_on(800);
      wait_ms(0);
      f = wrap(f + 5);
      zero_wait_loop_step();
    }
    tone_off();
  }
}

// Three groups of eight figures (300 Hz retuned to 400 Hz), each group followed by 1.5 s of
// silence; fx_j counts the groups, fx_i the figures.
void fx_flanker() {
  for (fx_j = 1; fx_j < 4; ++fx_j) {
    for (fx_i = 1; fx_i < 9; ++fx_i) {
      tone_on(300);
      wait_ms(80);
      tone_on(400);
      wait_ms(50);
      tone_off();
    }
    wait_ms(1500);
  }
}

// 900 Hz chopped against a falling tone that is never reset: it reaches 10 and 0 (ignored)
// across passes 1 and 2 and is negative, far above hearing, from then on. The 150 Hz call is
// replaced by the next call at once and never held through a wait.
void fx_style() {
  Word d = 500;
  for (fx_i = 1; fx_i < 11; ++fx_i) {
    for (fx_j = 1; fx_j < 51; ++fx_j) {
      tone_on(900);
      wait_ms(1);
      tone_on(d);
      wait_ms(1);
      d = wrap(d - 10);
      tone_on(150);
    }
    tone_off();
  }
}

namespace {

// Row, label, hot character, tag, routine, routine name, timing, nominal length.
constexpr std::array<Item, 10> kItems{{
    {0, "  OnTimes   ", 'T', 13, fx_ontimes, "fx_ontimes", Timing::tone, 10400},
    {1, "   Error    ", 'E', 14, fx_error, "fx_error", Timing::tone, 10000},
    {2, "   Vapor    ", 'V', 15, fx_vapor, "fx_vapor", Timing::tone, 3980},
    {3, "   Blink    ", 'B', 16, fx_blink, "fx_blink", Timing::tone, 5000},
    {4, "  Sharkys   ", 'S', 17, fx_sharkys, "fx_sharkys", Timing::tone, 960},
    {5, "  Magical   ", 'M', 18, fx_magical, "fx_magical", Timing::tone, 6000},
    {6, "   Force    ", 'F', 19, fx_force, "fx_force", Timing::tone, 2600},
    {7, "  FlanKer   ", 'K', 20, fx_flanker, "fx_flanker", Timing::tone, 7620},
    {8, "   SharP    ", 'P', 21, nullptr, nullptr, Timing::tone, 0},
    {9, "   StYle    ", 'Y', 22, fx_style, "fx_style", Timing::tone, 1000},
}};

}  // namespace

std::span<const Item> wild_items() { return kItems; }

}  // namespace effects
