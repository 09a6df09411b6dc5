// SPDX-License-Identifier: GPL-3.0-or-later
// Defining a menu tree: bar, pull-downs, items and their hooks.
#include "program/textwin/heap.h"
#include "program/textwin/menu_tree.h"

namespace textwin {

namespace {
MenuTree g_tree;
}

MenuTree& menu_tree() { return g_tree; }

void menu_begin(int top, int left, int bottom, int right, int box_type, std::uint8_t border_attr,
                std::uint8_t window_attr, Routine open_routine) {
  MenuTree& t = g_tree;
  Menu* owner_menu = t.defining.empty() ? nullptr : t.defining.back();
  const bool begins_bar = t.defining.empty() && t.menus.empty();
  const bool begins_pulldown =
      owner_menu && !owner_menu->items.empty() && t.last_item_recorded && !owner_menu->items.back().pulldown;
  if ((!begins_bar && !begins_pulldown) || !heap_take(kMenuRecordBytes)) {
    t.defining.push_back(nullptr);
    return;
  }
  auto menu = std::make_unique<Menu>();
  menu->rect = {top, left, bottom, right};
  menu->box_type = box_type;
  menu->border_attr = border_attr;
  menu->window_attr = window_attr;
  menu->open_routine = open_routine;
  if (begins_pulldown) owner_menu->items.back().pulldown = menu.get();
  t.defining.push_back(menu.get());
  t.menus.push_back(std::move(menu));
  t.last_item_recorded = false;
}

void menu_item(int row, int col, const char* label, char hot_char, std::uint16_t tag, std::uint8_t flags,
               Routine routine, std::uint16_t hot_key, std::uint16_t help_id) {
  MenuTree& t = g_tree;
  Menu* m = t.defining.empty() ? nullptr : t.defining.back();
  t.last_item_recorded = m && heap_take(kItemRecordBytes);
  if (!t.last_item_recorded) return;
  MenuItem item;
  item.row = row;
  item.col = col;
  item.label = label ? label : "";
  item.hot_char = hot_char;
  item.tag = tag;
  item.flags = flags;
  item.routine = routine;
  item.hot_key = hot_key;
  item.help_id = help_id;
  m->items.push_back(item);
}

void item_hooks(Routine before, Routine after) {
  MenuTree& t = g_tree;
  Menu* m = t.defining.empty() ? nullptr : t.defining.back();
  if (!m || !t.last_item_recorded) return;
  m->items.back().before = before;
  m->items.back().after = after;
}

void menu_end(std::uint16_t initial_tag, std::uint8_t menu_type, std::uint8_t bar_width,
              std::uint8_t text_offset, std::uint8_t text_attr, std::uint8_t hot_char_attr,
              std::uint8_t disabled_attr, std::uint8_t bar_attr) {
  MenuTree& t = g_tree;
  if (t.defining.empty()) return;
  Menu* m = t.defining.back();
  t.defining.pop_back();
  // The owner of a pull-down is still the last item of its parent, so a menu_begin right
  // after this end does not begin a second pull-down for it.
  t.last_item_recorded = false;
  if (!m) return;
  m->initial_tag = initial_tag;
  m->menu_type = menu_type;
  m->bar_width = bar_width;
  m->text_offset = text_offset;
  m->text_attr = text_attr;
  m->hot_char_attr = hot_char_attr;
  m->disabled_attr = disabled_attr;
  m->bar_attr = bar_attr;
}

void discard_menu_tree() {
  for (const auto& m : g_tree.menus) heap_give(kMenuRecordBytes + m->items.size() * kItemRecordBytes);
  g_tree = MenuTree{};
}

}  // namespace textwin
