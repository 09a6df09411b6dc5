// SPDX-License-Identifier: GPL-3.0-or-later
// The Infinity effects.
#include "program/effects/infinity.h"

#include <array>

#include "program/effects/word.h"

namespace effects {

using tones::fx_i;
using tones::fx_j;
using tones::tone_off;
using tones::wait_ms;

// Five 200 ms tones, 1000 to 5000 Hz, each silenced through the pulse's off flag.
void fx_delicious() {
  for (fx_i = 1; fx_i < 6; ++fx_i) tone_pulse(wrap(fx_i * 1000), 200, 1);
}

// A rising and a falling frequency alternated every 2 ms, 199 steps a pass.
void fx_maligned() {
  for (fx_i = 1; fx_i < 6; ++fx_i) {
    Word a = 10;
    Word b = 6000;
    for (fx_j = 1; fx_j < 200; ++fx_j) {
      tone_on(a);
      wait_ms(2);
      tone_on(b);
      wait_ms(2);
      a = wrap(a + 10);
      b = wrap(b - 10);
    }
    tone_off();
  }
}

// A rising frequency set and at once replaced by 500 Hz, which sounds through each wait.
void fx_space() {
  for (fx_i = 1; fx_i < 12; ++fx_i) {
    Word f = 2000;
    for (fx_j = 1; fx_j < 521; ++fx_j) {
      tone_on(f);
      tone_on(500);
      wait_ms(1);
      f = wrap(f + 5);
    }
    tone_off();
  }
}

// The item carries a routine, but nothing is heard.
void fx_flicker() {}

// A rising and a falling frequency that cross, alternated every 2 ms, 200 steps a pass.
void fx_plasma() {
  for (fx_i = 1; fx_i < 6; ++fx_i) {
    Word a = 10;
    Word b = 2000;
    for (fx_j = 1; fx_j < 201; ++fx_j) {
      tone_on(a);
      wait_ms(2);
      tone_on(b);
      wait_ms(2);
      a = wrap(a + 10);
      b = wrap(b - 10);
    }
    tone_off();
  }
}

// 900 Hz alternated with a frequency rising from 100 to 10000 Hz in 100 Hz steps.
void fx_medley() {
  for (fx_i = 1; fx_i < 11; ++fx_i) {
    Word b = 100;
    for (fx_j = 1; fx_j < 101; ++fx_j) {
      tone_on(900);
      wait_ms(1);
      tone_on(b);
      wait_ms(2);
      b = wrap(b + 100);
    }
    tone_off();
  }
}

// 900 Hz alternated with a frequency rising in 1000 Hz steps that wraps past 65535 at the
// 67th step, coming back as 564 Hz.
void fx_beamer() {
  for (fx_i = 1; fx_i < 11; ++fx_i) {
    Word b = 100;
    for (fx_j = 1; fx_j < 101; ++fx_j) {
      tone_on(900);
      wait_ms(1);
      tone_on(b);
      wait_ms(2);
      b = wrap(b + 1000);
    }
    tone_off();
  }
}

// One long ladder of 2 ms bursts, 100 to 23495 Hz, not reset between passes; fx_j counts the
// passes, fx_i the bursts.
void fx_joseph() {
  Word f = 100;
  for (fx_j = 1; fx_j < 10; ++fx_j) {
    for (fx_i = 1; fx_i < 521; ++fx_i) {
      tone_on(f);
      wait_ms(2);
      tone_off();
      f = wrap(f + 5);
    }
  }
}

// Five rises (10, ignored, to 1000 Hz) and falls (1010 to 20 Hz) in 5 ms steps.
void fx_yomomma() {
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
      f = wrap(f - 10);
    }
    tone_off();
  }
}

// Fifteen times a high and a low two-voice figure.
void fx_determine() {
  for (fx_i = 1; fx_i < 16; ++fx_i) {
    Word a = 3000;
    Word b = 300;
    for (fx_j = 1; fx_j < 11; ++fx_j) {
      tone_on(a);
      wait_ms(3);
      tone_on(b);
      wait_ms(1);
      a = wrap(a + 20);
      b = wrap(b + 100);
    }
    tone_off();
    a = 100;
    b = 50;
    for (fx_j = 1; fx_j < 11; ++fx_j) {
      tone_on(a);
      wait_ms(4);
      tone_on(b);
      wait_ms(5);
      a = wrap(a + 20);
      b = wrap(b + 100);
    }
    tone_off();
  }
}

namespace {

// Row, label, hot character, tag, routine, routine name, timing, nominal length.
constexpr std::array<Item, 10> kItems{{
    {0, " DeliCious ", 'C', 46, fx_delicious, "fx_delicious", Timing::tone, 1000},
    {1, " MAligned  ", 'A', 47, fx_maligned, "fx_maligned", Timing::tone, 3980},
    {2, " Space     ", 'S', 48, fx_space, "fx_space", Timing::tone, 5720},
    {3, " Flicker   ", 'F', 49, fx_flicker, "fx_flicker", Timing::tone, 0},
    {4, " Plasma    ", 'P', 50, fx_plasma, "fx_plasma", Timing::tone, 4000},
    {5, " Medley    ", 'M', 51, fx_medley, "fx_medley", Timing::tone, 3000},
    {6, " Beamer    ", 'B', 52, fx_beamer, "fx_beamer", Timing::tone, 3000},
    {7, " Joseph    ", 'J', 53, fx_joseph, "fx_joseph", Timing::tone, 9360},
    {8, " YoMomma   ", 'Y', 54, fx_yomomma, "fx_yomomma", Timing::tone, 5000},
    {9, " Determine ", 'D', 55, fx_determine, "fx_determine", Timing::tone, 1950},
}};

}  // namespace

std::span<const Item> infinity_items() { return kItems; }

}  // namespace effects
