// SPDX-License-Identifier: GPL-3.0-or-later
// The AbysS pull-down's effects and item table.
#include "program/effects/abyss.h"

#include <array>

#include "program/effects/voodoo.h"
#include "program/effects/word.h"

namespace effects {

using tones::fx_i;
using tones::fx_j;
using tones::tone_off;
using tones::wait_ms;

// Eleven high-low beeps.
void fx_affect() {
  for (fx_i = 1; fx_i < 12; ++fx_i) {
    tone_on(1000);
    wait_ms(300);
    tone_off();
    tone_on(100);
    wait_ms(100);
    tone_off();
  }
}

// Two tones swinging against each other, a between 90 and 6000 Hz, b between 90 and 2060 Hz,
// alternating every 5 ms without a break. Its counter and direction are its own locals.
void fx_awaken() {
  Word a = 6000;
  Word b = 90;
  bool rising = false;
  for (Word step = 0; step < 1400; ++step) {
    tone_on(a);
    wait_ms(5);
    tone_on(b);
    wait_ms(5);
    if (rising) {
      a = wrap(a + 30);
      b = wrap(b - 10);
    } else {
      a = wrap(a - 30);
      b = wrap(b + 10);
    }
    if (a < 100) rising = true;
    if (a > 5999) rising = false;
  }
  tone_off();
}

// A frequency climbing by 105 Hz every 10 ms, never reset: it wraps past 65535 in passes 2
// and 4 and comes back down to 99 and 83 Hz.
void fx_expire() {
  Word f = 10;
  for (fx_i = 1; fx_i < 5; ++fx_i) {
    for (fx_j = 1; fx_j < 320; ++fx_j) {
      tone_on(f);
      wait_ms(10);
      f = wrap(f + 105);
    }
    tone_off();
  }
}

// Two sweeps crossing at 4500 Hz, alternating every 2 ms.
void fx_tingle() {
  for (fx_i = 1; fx_i < 6; ++fx_i) {
    Word a = 4000;
    Word b = 5000;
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

// A rising tone, 80 to 5270 Hz, in a fixed figure with 500 and 200 Hz, silenced after each.
void fx_fervor() {
  Word f = 80;
  for (fx_i = 1; fx_i < 521; ++fx_i) {
    tone_on(f);
    wait_ms(1);
    tone_on(500);
    wait_ms(3);
    tone_on(200);
    wait_ms(2);
    tone_off();
    f = wrap(f + 10);
  }
}

// 900 Hz chopped against a tone rising from 100 to 1090 Hz, ten times.
void fx_settle() {
  for (fx_i = 1; fx_i < 11; ++fx_i) {
    Word b = 100;
    for (fx_j = 1; fx_j < 101; ++fx_j) {
      tone_on(900);
      wait_ms(1);
      tone_on(b);
      wait_ms(2);
      b = wrap(b + 10);
    }
    tone_off();
  }
}

// Forty fast sweeps, 10 to 2605 Hz, paced by the calls alone; 10 and 15 Hz are ignored.
void fx_tender() {
  for (fx_i = 1; fx_i < 41; ++fx_i) {
    Word f = 10;
    for (fx_j = 1; fx_j < 521; ++fx_j) {
      tone_on(f);
      wait_ms(0);
      f = wrap(f + 5);
      zero_wait_loop_step();
    }
    tone_off();
  }
}

// Four interleaved tone series, each tone followed by silence. b follows a, and jumps to d
// whenever it would fall below 500 Hz; c starts again at 70 Hz once it passes 1000.
void fx_bulges() {
  Word a = 10;
  Word b = 3000;
  Word c = 50;
  Word d = 7000;
  for (fx_i = 1; fx_i < 100; ++fx_i) {
    tone_on(a);
    wait_ms(5);
    tone_off();
    tone_on(b);
    wait_ms(5);
    tone_off();
    tone_on(c);
    wait_ms(2);
    tone_off();
    tone_on(d);
    wait_ms(3);
    tone_off();
    a = wrap(a + 50);
    b = wrap(a - 30);
    c = wrap(c + 20);
    d = wrap(d - 50);
    if (b < 500) b = wrap(d + 250);
    if (c > 1000) c = 70;
  }
  tone_off();
}

namespace {

// Row, label, hot character, tag, routine, routine name, timing, nominal length.
constexpr std::array<Item, 10> kItems{{
    {0, "  Thrill   ", 'T', 24, fx_chase, "fx_thrill", Timing::tone, 6000},
    {1, "  Affect   ", 'A', 25, fx_affect, "fx_affect", Timing::tone, 4400},
    {2, "  AWaken   ", 'W', 26, fx_awaken, "fx_awaken", Timing::tone, 14000},
    {3, "  Expire   ", 'E', 27, fx_expire, "fx_expire", Timing::tone, 12760},
    {4, "  TIngle   ", 'I', 28, fx_tingle, "fx_tingle", Timing::tone, 4000},
    {5, "  Fervor   ", 'F', 29, fx_fervor, "fx_fervor", Timing::tone, 3120},
    {6, "  Settle   ", 'S', 30, fx_settle, "fx_settle", Timing::tone, 3000},
    {7, "  TendeR   ", 'R', 31, fx_tender, "fx_tender", Timing::tone, 0},
    {8, "  StreaK   ", 'K', 32, nullptr, nullptr, Timing::tone, 0},
    {9, "  Bulges   ", 'B', 33, fx_bulges, "fx_bulges", Timing::tone, 1485},
}};

}  // namespace

std::span<const Item> abyss_items() { return kItems; }

}  // namespace effects
