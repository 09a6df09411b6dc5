// SPDX-License-Identifier: GPL-3.0-or-later
// The AsseMbler pull-down's item table.
#include "program/effects/assembler.h"

#include <array>

namespace effects {

namespace {

// Row, label, hot character, tag, routine, routine name, timing, nominal length.
constexpr std::array<Item, 17> kItems{{
    {0, "  Arcade1  ", '1', 68, fx_arcade1, "fx_arcade1", Timing::processor, 0},
    {1, "  Bees     ", 'B', 69, fx_bees, "fx_bees", Timing::processor, 0},
    {2, "  Deadbird ", 'D', 70, fx_deadbird, "fx_deadbird", Timing::processor, 0},
    {3, "  DownUp   ", 'U', 71, fx_downup, "fx_downup", Timing::processor, 0},
    {4, "  Echos    ", 'E', 72, fx_echos, "fx_echos", Timing::processor, 0},
    {5, "  Fart     ", 'F', 73, fx_fart, "fx_fart", Timing::processor, 0},
    {6, "  FIrE     ", 'I', 74, fx_fire, "fx_fire", Timing::processor, 0},
    {7, "  High     ", 'H', 75, fx_high, "fx_high", Timing::processor, 0},
    {8, "  Motors   ", 'M', 76, fx_motors, "fx_motors", Timing::processor, 0},
    {9, "  Pulse    ", 'P', 77, fx_pulse, "fx_pulse", Timing::processor, 0},
    {10, "  Ringing  ", 'R', 78, fx_ringing, "fx_ringing", Timing::processor, 8900},
    {11, "  Siren    ", 'S', 79, fx_siren, "fx_siren", Timing::processor, 0},
    {12, "  Wars     ", 'W', 80, fx_wars, "fx_wars", Timing::processor, 0},
    {13, "  BOmb     ", 'O', 81, fx_bomb, "fx_bomb", Timing::tone, 0},
    {14, "  Arcade2  ", '2', 82, fx_arcade2, "fx_arcade2", Timing::processor, 0},
    {15, "  BLoop    ", 'L', 83, fx_bloop, "fx_bloop", Timing::processor, 0},
    {16, "  Beep3    ", '3', 84, fx_beep3, "fx_beep3", Timing::processor, 0},
}};

}  // namespace

std::span<const Item> assembler_items() { return kItems; }

}  // namespace effects
