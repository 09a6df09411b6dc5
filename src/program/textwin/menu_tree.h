// SPDX-License-Identifier: GPL-3.0-or-later
// The menu engine's records, shared by a tree's definition and its run.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "program/textwin/menu.h"
#include "program/textwin/screen.h"

// The records of a defined menu tree, shared by its definition and its run.
namespace textwin {

struct Menu;

struct MenuItem {
  int row = 0;
  int col = 0;
  const char* label = "";
  char hot_char = 0;
  std::uint16_t tag = 0;
  std::uint8_t flags = 0;
  Routine routine = nullptr;
  std::uint16_t hot_key = 0;
  std::uint16_t help_id = 0;
  Routine before = nullptr;
  Routine after = nullptr;
  Menu* pulldown = nullptr;
};

struct Menu {
  Rect rect;
  int box_type = 0;
  std::uint8_t border_attr = 0;
  std::uint8_t window_attr = 0;
  Routine open_routine = nullptr;
  std::vector<MenuItem> items;
  std::uint16_t initial_tag = 0;
  std::uint8_t menu_type = 0;
  std::uint8_t bar_width = 0;
  std::uint8_t text_offset = 0;
  std::uint8_t text_attr = 0;
  std::uint8_t hot_char_attr = 0;
  std::uint8_t disabled_attr = 0;
  std::uint8_t bar_attr = 0;
  int last_highlighted = -1;  // -1 until the menu has been left once
};

struct MenuTree {
  std::vector<std::unique_ptr<Menu>> menus;  // the bar first, then in order of definition
  // Menus whose definition has begun and not ended, innermost last; nullptr stands for a
  // menu that could not be recorded, whose items are dropped.
  std::vector<Menu*> defining;
  bool last_item_recorded = false;
};

MenuTree& menu_tree();

}  // namespace textwin
