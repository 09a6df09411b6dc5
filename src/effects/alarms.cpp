#include "effects/alarms.h"

#include <array>

namespace effects {

namespace {

// Row, label, hot character, tag, routine, routine name, timing, nominal length.
constexpr std::array<Item, 10> kItems{{
    {0, "  Cautious  ", 'C', 57, nullptr, "fx_cautious", Timing::tone, 0},
    {1, "  Direct    ", 'D', 58, nullptr, "fx_direct", Timing::tone, 0},
    {2, "  DittO     ", 'O', 59, nullptr, "fx_ditto", Timing::tone, 0},
    {3, "  Glimmer   ", 'G', 60, nullptr, "fx_glimmer", Timing::tone, 0},
    {4, "  Illume    ", 'I', 61, nullptr, "fx_illume", Timing::tone, 0},
    {5, "  Update    ", 'U', 62, nullptr, "fx_update", Timing::tone, 0},
    {6, "  Visual    ", 'V', 63, nullptr, "fx_visual", Timing::tone, 0},
    {7, "  CompresS  ", 'S', 64, nullptr, "fx_compress", Timing::tone, 0},
    {8, "  Karate    ", 'K', 65, nullptr, "fx_karate", Timing::tone, 0},
    {9, "  Fooling   ", 'F', 66, nullptr, "fx_fooling", Timing::tone, 0},
}};

}  // namespace

std::span<const Item> alarms_items() { return kItems; }

}  // namespace effects
