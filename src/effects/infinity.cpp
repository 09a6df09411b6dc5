#include "effects/infinity.h"

#include <array>

namespace effects {

namespace {

// Row, label, hot character, tag, routine, routine name, timing, nominal length.
constexpr std::array<Item, 10> kItems{{
    {0, " DeliCious ", 'C', 46, nullptr, "fx_delicious", Timing::tone, 0},
    {1, " MAligned  ", 'A', 47, nullptr, "fx_maligned", Timing::tone, 0},
    {2, " Space     ", 'S', 48, nullptr, "fx_space", Timing::tone, 0},
    {3, " Flicker   ", 'F', 49, nullptr, "fx_flicker", Timing::tone, 0},
    {4, " Plasma    ", 'P', 50, nullptr, "fx_plasma", Timing::tone, 0},
    {5, " Medley    ", 'M', 51, nullptr, "fx_medley", Timing::tone, 0},
    {6, " Beamer    ", 'B', 52, nullptr, "fx_beamer", Timing::tone, 0},
    {7, " Joseph    ", 'J', 53, nullptr, "fx_joseph", Timing::tone, 0},
    {8, " YoMomma   ", 'Y', 54, nullptr, "fx_yomomma", Timing::tone, 0},
    {9, " Determine ", 'D', 55, nullptr, "fx_determine", Timing::tone, 0},
}};

}  // namespace

std::span<const Item> infinity_items() { return kItems; }

}  // namespace effects
