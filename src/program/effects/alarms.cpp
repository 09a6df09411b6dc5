// SPDX-License-Identifier: GPL-3.0-or-later
// The Alarms pull-down's effects and item table.
#include "program/effects/alarms.h"

#include <array>

#include "program/effects/word.h"

namespace effects {

using tones::fx_i;
using tones::fx_j;
using tones::tone_off;
using tones::wait_ms;

// A rising (1000 Hz up) and a falling (4000 Hz down) frequency alternated every 2 ms.
void fx_cautious() {
  for (fx_i = 1; fx_i < 6; ++fx_i) {
    Word a = 1000;
    Word b = 4000;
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

// A sweep from 3000 to 5595 Hz in 1 ms steps, each followed by an instant of 2000 Hz.
void fx_direct() {
  for (fx_i = 1; fx_i < 6; ++fx_i) {
    Word f = 3000;
    for (fx_j = 1; fx_j < 521; ++fx_j) {
      tone_on(f);
      wait_ms(1);
      tone_on(2000);
      wait_ms(0);
      f = wrap(f + 5);
      zero_wait_loop_step();
    }
    tone_off();
  }
}

// A frequency creeping up from 500 Hz, alternated with 100 Hz every millisecond.
void fx_ditto() {
  for (fx_i = 1; fx_i < 6; ++fx_i) {
    Word f = 500;
    for (fx_j = 1; fx_j < 101; ++fx_j) {
      tone_on(f);
      wait_ms(1);
      f = wrap(f + 1);
      tone_on(100);
      wait_ms(1);
    }
    tone_off();
  }
}

// As "Cautious", but rising from 10 Hz (ignored): each pass opens with 2 ms of silence.
void fx_glimmer() {
  for (fx_i = 1; fx_i < 6; ++fx_i) {
    Word a = 10;
    Word b = 4000;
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

// A rising frequency and 2000 Hz switched back and forth as fast as the calls run.
void fx_illume() {
  for (fx_i = 1; fx_i < 18; ++fx_i) {
    Word f = 3000;
    for (fx_j = 1; fx_j < 721; ++fx_j) {
      tone_on(f);
      tone_on(2000);
      wait_ms(0);
      f = wrap(f + 5);
      zero_wait_loop_step();
    }
    tone_off();
  }
}

// Eight falling sweeps, 6000 down to 3030 Hz in 1 ms steps.
void fx_update() {
  for (fx_i = 1; fx_i < 9; ++fx_i) {
    Word f = 6000;
    for (fx_j = 1; fx_j < 101; ++fx_j) {
      tone_on(f);
      wait_ms(1);
      f = wrap(f - 30);
    }
    tone_off();
  }
}

// A frequency creeping up from 1000 Hz, alternated with 500 Hz every millisecond.
void fx_visual() {
  for (fx_i = 1; fx_i < 16; ++fx_i) {
    Word f = 1000;
    for (fx_j = 1; fx_j < 121; ++fx_j) {
      tone_on(f);
      wait_ms(1);
      f = wrap(f + 1);
      tone_on(500);
      wait_ms(1);
    }
    tone_off();
  }
}

// A ladder from 1 Hz (1 and 11 ignored) to 5191 Hz, each step followed by 3 ms of 900 Hz.
void fx_compress() {
  Word f = 1;
  for (fx_i = 1; fx_i < 521; ++fx_i) {
    tone_on(f);
    wait_ms(1);
    tone_on(900);
    wait_ms(3);
    tone_off();
    f = wrap(f + 10);
  }
}

// Ten 100 ms tones of 1000 Hz.
void fx_karate() {
  for (fx_i = 1; fx_i < 11; ++fx_i) {
    tone_on(1000);
    wait_ms(100);
    tone_off();
  }
}

// Three frequencies in turn, set once and run on through all passes; b grows by the new a
// each step and wraps past 65535 seven times.
void fx_fooling() {
  Word a = 80;
  Word b = 300;
  Word c = 100;
  for (fx_i = 1; fx_i < 6; ++fx_i) {
    for (fx_j = 1; fx_j < 61; ++fx_j) {
      tone_on(a);
      wait_ms(1);
      tone_on(b);
      wait_ms(2);
      tone_on(c);
      wait_ms(2);
      a = wrap(a + 10);
      b = wrap(b + a);
      c = wrap(c + 5);
    }
    tone_off();
  }
}

namespace {

// Row, label, hot character, tag, routine, routine name, timing, nominal length.
constexpr std::array<Item, 10> kItems{{
    {0, "  Cautious  ", 'C', 57, fx_cautious, "fx_cautious", Timing::tone, 4000},
    {1, "  Direct    ", 'D', 58, fx_direct, "fx_direct", Timing::tone, 2600},
    {2, "  DittO     ", 'O', 59, fx_ditto, "fx_ditto", Timing::tone, 1000},
    {3, "  Glimmer   ", 'G', 60, fx_glimmer, "fx_glimmer", Timing::tone, 4000},
    {4, "  Illume    ", 'I', 61, fx_illume, "fx_illume", Timing::tone, 0},
    {5, "  Update    ", 'U', 62, fx_update, "fx_update", Timing::tone, 800},
    {6, "  Visual    ", 'V', 63, fx_visual, "fx_visual", Timing::tone, 3600},
    {7, "  CompresS  ", 'S', 64, fx_compress, "fx_compress", Timing::tone, 2080},
    {8, "  Karate    ", 'K', 65, fx_karate, "fx_karate", Timing::tone, 1000},
    {9, "  Fooling   ", 'F', 66, fx_fooling, "fx_fooling", Timing::tone, 1500},
}};

}  // namespace

std::span<const Item> alarms_items() { return kItems; }

}  // namespace effects
