#include "effects/voodoo.h"

#include <array>

namespace effects {

namespace {

// Row, label, hot character, tag, routine, routine name, timing, nominal length.
constexpr std::array<Item, 9> kItems{{
    {0, " SwansoN  ", 'N', 2, nullptr, "fx_swanson", Timing::tone, 0},
    {1, "  Shirk   ", 'S', 3, nullptr, "fx_shirk", Timing::tone, 0},
    {2, "  CHase   ", 'H', 4, nullptr, "fx_chase", Timing::tone, 0},
    {3, " ClaTter  ", 'T', 5, nullptr, "fx_clatter", Timing::tone, 0},
    {4, "  SWeep   ", 'W', 6, nullptr, nullptr, Timing::tone, 0},
    {5, "  Irony   ", 'I', 7, nullptr, nullptr, Timing::tone, 0},
    {6, " Formats  ", 'F', 8, nullptr, "fx_formats", Timing::tone, 0},
    {7, "  Evils   ", 'E', 9, nullptr, nullptr, Timing::tone, 0},
    {8, "  Demon   ", 'D', 10, nullptr, "fx_demon", Timing::tone, 0},
}};

}  // namespace

std::span<const Item> voodoo_items() { return kItems; }

}  // namespace effects
