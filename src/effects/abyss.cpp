#include "effects/abyss.h"

#include <array>

namespace effects {

namespace {

// Row, label, hot character, tag, routine, routine name, timing, nominal length.
constexpr std::array<Item, 10> kItems{{
    {0, "  Thrill   ", 'T', 24, nullptr, "fx_thrill", Timing::tone, 0},
    {1, "  Affect   ", 'A', 25, nullptr, "fx_affect", Timing::tone, 0},
    {2, "  AWaken   ", 'W', 26, nullptr, "fx_awaken", Timing::tone, 0},
    {3, "  Expire   ", 'E', 27, nullptr, "fx_expire", Timing::tone, 0},
    {4, "  TIngle   ", 'I', 28, nullptr, "fx_tingle", Timing::tone, 0},
    {5, "  Fervor   ", 'F', 29, nullptr, "fx_fervor", Timing::tone, 0},
    {6, "  Settle   ", 'S', 30, nullptr, "fx_settle", Timing::tone, 0},
    {7, "  TendeR   ", 'R', 31, nullptr, "fx_tender", Timing::tone, 0},
    {8, "  StreaK   ", 'K', 32, nullptr, nullptr, Timing::tone, 0},
    {9, "  Bulges   ", 'B', 33, nullptr, "fx_bulges", Timing::tone, 0},
}};

}  // namespace

std::span<const Item> abyss_items() { return kItems; }

}  // namespace effects
