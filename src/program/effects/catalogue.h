// SPDX-License-Identifier: GPL-3.0-or-later
// The effect catalogue: what an item of a pull-down is, and every pull-down in bar order.
#pragma once
#include <cstdint>
#include <span>
#include <vector>

namespace effects {

// An effect routine: no arguments, no result; it ends with the speaker silent.
using Routine = void (*)();

enum class Timing : std::uint8_t {
  tone,       // times itself in milliseconds against the timer: same length on any PC
  processor,  // times itself with count-down loops or clock ticks of its own
};

// One row of a pull-down's item table.
struct Item {
  std::uint8_t row;
  const char* label;  // exactly as shown, blanks included
  char hot_char;
  std::uint16_t tag;
  Routine routine;           // nullptr: choosing the item plays nothing
  const char* routine_name;  // "fx_swanson"; nullptr with no routine
  Timing timing;
  std::uint32_t nominal_ms;  // the length the effect is known for; 0 when none is stated
};

struct Pulldown {
  const char* title;  // the bar entry's label
  std::span<const Item> items;
};

// The seven pull-downs in bar order, each with its items in menu order. The Voodoo
// pull-down's "QUIT!" item belongs to the shell and is not among them.
std::span<const Pulldown> catalogue();

// Every item with a routine, once per routine name (items that share code but not a name
// each count), in bar and menu order: the files of `render --all`.
std::vector<const Item*> routine_items();

}  // namespace effects
