#include "effects/wild.h"

#include <array>

namespace effects {

namespace {

// Row, label, hot character, tag, routine, routine name, timing, nominal length.
constexpr std::array<Item, 10> kItems{{
    {0, "  OnTimes   ", 'T', 13, nullptr, "fx_ontimes", Timing::tone, 0},
    {1, "   Error    ", 'E', 14, nullptr, "fx_error", Timing::tone, 0},
    {2, "   Vapor    ", 'V', 15, nullptr, "fx_vapor", Timing::tone, 0},
    {3, "   Blink    ", 'B', 16, nullptr, "fx_blink", Timing::tone, 0},
    {4, "  Sharkys   ", 'S', 17, nullptr, "fx_sharkys", Timing::tone, 0},
    {5, "  Magical   ", 'M', 18, nullptr, "fx_magical", Timing::tone, 0},
    {6, "   Force    ", 'F', 19, nullptr, "fx_force", Timing::tone, 0},
    {7, "  FlanKer   ", 'K', 20, nullptr, "fx_flanker", Timing::tone, 0},
    {8, "   SharP    ", 'P', 21, nullptr, nullptr, Timing::tone, 0},
    {9, "   StYle    ", 'Y', 22, nullptr, "fx_style", Timing::tone, 0},
}};

}  // namespace

std::span<const Item> wild_items() { return kItems; }

}  // namespace effects
