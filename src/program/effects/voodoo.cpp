// SPDX-License-Identifier: GPL-3.0-or-later
// The Voodoo pull-down's effects and item table.
#include "program/effects/voodoo.h"

#include <array>

#include "program/effects/word.h"

namespace effects {

using tones::beep_pair;
using tones::fx_i;
using tones::fx_j;
using tones::tone_off;
using tones::wait_ms;

// A rising chirp: 120 beeps of 8 ms, 100 to 1290 Hz.
void fx_swanson() {
  Word f = 100;
  for (fx_i = 1; fx_i < 121; ++fx_i) {
    tone_on(f);
    wait_ms(8);
    tone_off();
    f = wrap(f + 10);
  }
}

// Ten pauses of half a second, each followed by two click-and-buzz pairs.
void fx_shirk() {
  for (fx_i = 1; fx_i < 11; ++fx_i) {
    wait_ms(500);
    for (int pair = 0; pair < 2; ++pair) {
      tone_on(1000);
      wait_ms(2);
      tone_off();
      tone_on(100);
      wait_ms(25);
      tone_off();
    }
  }
}

// Five times a rising and a falling sweep, with two beep pairs after the 50th step of each.
// The sweep opens on 10 Hz, which tone_on ignores: every pass starts with 5 ms of silence.
void fx_chase() {
  for (fx_i = 1; fx_i < 6; ++fx_i) {
    Word f = 10;
    for (fx_j = 1; fx_j < 101; ++fx_j) {
      tone_on(f);
      wait_ms(5);
      if (fx_j == 50) {
        beep_pair(200, 100);
        beep_pair(200, 100);
      }
      f = wrap(f + 10);
    }
    // The falling run starts where the rising one stopped, at 1010 Hz.
    for (fx_j = 1; fx_j < 101; ++fx_j) {
      tone_on(f);
      wait_ms(5);
      if (fx_j == 50) {
        beep_pair(100, 200);
        beep_pair(100, 200);
      }
      f = wrap(f - 10);
    }
    tone_off();
  }
}

// Three groups of eight figures (800 Hz retuned to 1000 Hz), each group followed by 1.5 s of
// silence; fx_j counts the groups, fx_i the figures.
void fx_clatter() {
  for (fx_j = 1; fx_j < 4; ++fx_j) {
    for (fx_i = 1; fx_i < 9; ++fx_i) {
      tone_on(800);
      wait_ms(80);
      tone_on(1000);
      wait_ms(60);
      tone_off();
    }
    wait_ms(1500);
  }
}

// Fifteen runs of a rising frequency flicked against 800 Hz, paced by the calls alone.
void fx_formats() {
  for (fx_i = 1; fx_i < 16; ++fx_i) {
    Word f = 1000;
    for (fx_j = 1; fx_j < 521; ++fx_j) {
      tone_on(f);
      tone_on(800);
      wait_ms(0);
      f = wrap(f + 5);
      zero_wait_loop_step();
    }
    tone_off();
  }
}

// Five passes of a warble: 1000 to 1119 Hz against 500 Hz, switching every millisecond.
void fx_demon() {
  for (fx_i = 1; fx_i < 6; ++fx_i) {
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

namespace {

// Row, label, hot character, tag, routine, routine name, timing, nominal length.
constexpr std::array<Item, 9> kItems{{
    {0, " SwansoN  ", 'N', 2, fx_swanson, "fx_swanson", Timing::tone, 960},
    {1, "  Shirk   ", 'S', 3, fx_shirk, "fx_shirk", Timing::tone, 5540},
    {2, "  CHase   ", 'H', 4, fx_chase, "fx_chase", Timing::tone, 6000},
    {3, " ClaTter  ", 'T', 5, fx_clatter, "fx_clatter", Timing::tone, 7860},
    {4, "  SWeep   ", 'W', 6, nullptr, nullptr, Timing::tone, 0},
    {5, "  Irony   ", 'I', 7, nullptr, nullptr, Timing::tone, 0},
    {6, " Formats  ", 'F', 8, fx_formats, "fx_formats", Timing::tone, 0},
    {7, "  Evils   ", 'E', 9, nullptr, nullptr, Timing::tone, 0},
    {8, "  Demon   ", 'D', 10, fx_demon, "fx_demon", Timing::tone, 1200},
}};

}  // namespace

std::span<const Item> voodoo_items() { return kItems; }

}  // namespace effects
