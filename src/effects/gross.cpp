#include "effects/gross.h"

#include <array>

namespace effects {

namespace {

// Row, label, hot character, tag, routine, routine name, timing, nominal length.
constexpr std::array<Item, 10> kItems{{
    {0, "  Hazards    ", 'H', 35, nullptr, nullptr, Timing::tone, 0},
    {1, "  Distress   ", 'D', 36, nullptr, "fx_distress", Timing::tone, 0},
    {2, "  Expanse    ", 'E', 37, nullptr, "fx_expanse", Timing::tone, 0},
    {3, "  Stronger   ", 'S', 38, nullptr, "fx_stronger", Timing::tone, 0},
    {4, "  Clatter2   ", 'C', 39, nullptr, "fx_clatter2", Timing::tone, 0},
    {5, "  Photons    ", 'P', 40, nullptr, "fx_photons", Timing::tone, 0},
    {6, "  HardDisk   ", 'H', 41, nullptr, "fx_harddisk", Timing::tone, 0},
    {7, "  Temper     ", 'T', 42, nullptr, "fx_temper", Timing::tone, 0},
    {8, "  DeFender   ", 'F', 43, nullptr, nullptr, Timing::tone, 0},
    {9, "  POlish     ", 'O', 44, nullptr, nullptr, Timing::tone, 0},
}};

}  // namespace

std::span<const Item> gross_items() { return kItems; }

}  // namespace effects
