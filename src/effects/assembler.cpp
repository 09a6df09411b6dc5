#include "effects/assembler.h"

#include <array>

namespace effects {

namespace {

// Row, label, hot character, tag, routine, routine name, timing, nominal length.
constexpr std::array<Item, 17> kItems{{
    {0, "  Arcade1  ", '1', 68, nullptr, "fx_arcade1", Timing::processor, 0},
    {1, "  Bees     ", 'B', 69, nullptr, "fx_bees", Timing::processor, 0},
    {2, "  Deadbird ", 'D', 70, nullptr, "fx_deadbird", Timing::processor, 0},
    {3, "  DownUp   ", 'U', 71, nullptr, "fx_downup", Timing::processor, 0},
    {4, "  Echos    ", 'E', 72, nullptr, "fx_echos", Timing::processor, 0},
    {5, "  Fart     ", 'F', 73, nullptr, "fx_fart", Timing::processor, 0},
    {6, "  FIrE     ", 'I', 74, nullptr, "fx_fire", Timing::processor, 0},
    {7, "  High     ", 'H', 75, nullptr, "fx_high", Timing::processor, 0},
    {8, "  Motors   ", 'M', 76, nullptr, "fx_motors", Timing::processor, 0},
    {9, "  Pulse    ", 'P', 77, nullptr, "fx_pulse", Timing::processor, 0},
    {10, "  Ringing  ", 'R', 78, nullptr, "fx_ringing", Timing::processor, 0},
    {11, "  Siren    ", 'S', 79, nullptr, "fx_siren", Timing::processor, 0},
    {12, "  Wars     ", 'W', 80, nullptr, "fx_wars", Timing::processor, 0},
    {13, "  BOmb     ", 'O', 81, nullptr, "fx_bomb", Timing::tone, 0},
    {14, "  Arcade2  ", '2', 82, nullptr, "fx_arcade2", Timing::processor, 0},
    {15, "  BLoop    ", 'L', 83, nullptr, "fx_bloop", Timing::processor, 0},
    {16, "  Beep3    ", '3', 84, nullptr, "fx_beep3", Timing::processor, 0},
}};

}  // namespace

std::span<const Item> assembler_items() { return kItems; }

}  // namespace effects
