// SPDX-License-Identifier: GPL-3.0-or-later
// The menu engine: defining a bar of pull-downs and running it from the keyboard.
#pragma once
#include <cstdint>

// The menu engine: a tree of a horizontal bar whose entries open pull-down menus, defined
// through the calls below and run from the keyboard by menu_run.
namespace textwin {

// A routine or hook the engine calls: no arguments, no result.
using Routine = void (*)();

inline constexpr std::uint8_t kItemOpensPulldown = 0x01;

inline constexpr std::uint8_t kMenuHorizontal = 0x01;  // Left and Right move the highlight
inline constexpr std::uint8_t kMenuPulldown = 0x08;    // Up and Down move; Left and Right leave
inline constexpr std::uint8_t kMenuRemember = 0x20;    // reopens on the item it was left on

// Begins a menu with this window. The first call begins the bar; a call after at least one
// item of the menu being defined begins a pull-down owned by that menu's last item.
void menu_begin(int top, int left, int bottom, int right, int box_type, std::uint8_t border_attr,
                std::uint8_t window_attr, Routine open_routine);
// Adds an item to the menu being defined. The label is held by reference.
void menu_item(int row, int col, const char* label, char hot_char, std::uint16_t tag, std::uint8_t flags,
               Routine routine, std::uint16_t hot_key, std::uint16_t help_id);
// Hooks of the last item defined: before runs each time it becomes highlighted, after each
// time the highlight leaves it.
void item_hooks(Routine before, Routine after);
// Ends the menu being defined; its parent is the menu being defined again. bar_width 0 makes
// each item's selection bar as wide as its label.
void menu_end(std::uint16_t initial_tag, std::uint8_t menu_type, std::uint8_t bar_width,
              std::uint8_t text_offset, std::uint8_t text_attr, std::uint8_t hot_char_attr,
              std::uint8_t disabled_attr, std::uint8_t bar_attr);
// Runs the tree from the bar until the bar closes, then discards the tree; returns -1.
std::int16_t menu_run();

// Drops the tree without running it (video_init).
void discard_menu_tree();

}  // namespace textwin
