// SPDX-License-Identifier: GPL-3.0-or-later
// Running a menu tree from the keyboard: moving, opening, choosing, leaving.
#include <cctype>
#include <cstring>

#include "pc/bios_keys.h"
#include "pc/platform.h"
#include "program/textwin/menu_tree.h"
#include "program/textwin/window.h"

namespace textwin {

namespace {

// How a menu's run ended, as its parent sees it.
enum class End {
  closed,  // Esc, or an item without a routine was chosen
  left,    // Left in a pull-down: the parent moves to its previous entry and chooses it
  right,
  failed,  // a window could not be opened: every menu closes
};

// A menu while it runs: its window and the highlighted item.
struct Running {
  Menu& menu;
  std::uint16_t window;
  int current;  // index into menu.items, -1 when the menu has no items
};

void draw_item(const Running& r, int index, bool highlighted) {
  const Menu& m = r.menu;
  const MenuItem& item = m.items[static_cast<std::size_t>(index)];
  const Rect in = window_interior(r.window);
  const int len = static_cast<int>(std::strlen(item.label));
  const int width = m.bar_width ? m.bar_width : len;
  const int text_at = m.bar_width ? m.text_offset : 0;
  const int row = in.top + item.row;
  if (row < in.top || row > in.bottom) return;
  bool hot_drawn = false;
  for (int i = 0; i < width; ++i) {
    const int c = in.left + item.col + i;
    if (c < in.left || c > in.right) continue;
    const int k = i - text_at;
    const char ch = k >= 0 && k < len ? item.label[k] : ' ';
    std::uint8_t attr = highlighted ? m.bar_attr : m.text_attr;
    if (k >= 0 && k < len && !hot_drawn && ch == item.hot_char) {
      hot_drawn = true;
      if (!highlighted) attr = m.hot_char_attr;
    }
    write_cell(row, c, {static_cast<std::uint8_t>(ch), attr});
  }
}

void call_hook(Routine hook, std::uint16_t window) {
  if (!hook) return;
  const std::uint16_t was = active_window();
  activate_window(window);
  hook();
  activate_window(was);
}

// The hardware cursor rests on the first cell of the highlighted item.
void place_cursor(const Running& r) {
  if (r.current < 0) return;
  const MenuItem& item = r.menu.items[static_cast<std::size_t>(r.current)];
  const Rect in = window_interior(r.window);
  cursor_to(in.top + item.row, in.left + item.col);
}

void highlight(Running& r, int index) {
  r.current = index;
  if (index < 0) return;
  draw_item(r, index, true);
  call_hook(r.menu.items[static_cast<std::size_t>(index)].before, r.window);
  place_cursor(r);
}

void unhighlight(Running& r) {
  if (r.current < 0) return;
  draw_item(r, r.current, false);
  call_hook(r.menu.items[static_cast<std::size_t>(r.current)].after, r.window);
}

void move_to(Running& r, int index) {
  if (index == r.current) return;
  unhighlight(r);
  highlight(r, index);
}

// Calls a routine as the engine does for a chosen item or a hot key: the window active
// before the call is active again afterwards.
void call_routine(Routine routine) {
  const std::uint16_t was = active_window();
  routine();
  activate_window(was);
}

const MenuItem* find_hot_key(std::uint16_t key) {
  for (const auto& m : menu_tree().menus)
    for (const MenuItem& item : m->items)
      if (item.hot_key != 0 && item.hot_key == key && item.routine) return &item;
  return nullptr;
}

// The next item after the highlighted one, wrapping, whose hot character matches; the
// highlighted item itself comes last.
int find_hot_char(const Running& r, char ch) {
  const int n = static_cast<int>(r.menu.items.size());
  const int up = std::toupper(static_cast<unsigned char>(ch));
  for (int step = 1; step <= n; ++step) {
    const int i = (r.current + step) % n;
    const char hot = r.menu.items[static_cast<std::size_t>(i)].hot_char;
    if (std::toupper(static_cast<unsigned char>(hot)) == up) return i;
  }
  return -1;
}

// The item on the nearest row below (or above) the highlighted one, wrapping to the item
// on the first (or last) row; the first defined wins among items sharing a row.
int vertical_neighbour(const Running& r, bool down) {
  const auto& items = r.menu.items;
  const int here = items[static_cast<std::size_t>(r.current)].row;
  int best = -1;
  int wrap = -1;
  for (int i = 0; i < static_cast<int>(items.size()); ++i) {
    const int row = items[static_cast<std::size_t>(i)].row;
    const bool beyond = down ? row > here : row < here;
    if (beyond && (best < 0 || (down ? row < items[static_cast<std::size_t>(best)].row
                                     : row > items[static_cast<std::size_t>(best)].row)))
      best = i;
    if (wrap < 0 || (down ? row < items[static_cast<std::size_t>(wrap)].row
                          : row > items[static_cast<std::size_t>(wrap)].row))
      wrap = i;
  }
  return best >= 0 ? best : wrap;
}

int edge_row_item(const Running& r, bool first) {
  const auto& items = r.menu.items;
  int best = 0;
  for (int i = 1; i < static_cast<int>(items.size()); ++i) {
    const int row = items[static_cast<std::size_t>(i)].row;
    const int best_row = items[static_cast<std::size_t>(best)].row;
    if (first ? row < best_row : row > best_row) best = i;
  }
  return best;
}

int starting_item(const Menu& m) {
  if (m.items.empty()) return -1;
  if ((m.menu_type & kMenuRemember) && m.last_highlighted >= 0) return m.last_highlighted;
  for (int i = 0; i < static_cast<int>(m.items.size()); ++i)
    if (m.items[static_cast<std::size_t>(i)].tag == m.initial_tag) return i;
  return 0;
}

End run_menu(Menu& m);

// Chooses the highlighted item; true when that ends its menu, with `end` saying how.
bool choose(Running& r, End& end) {
  const bool horizontal = r.menu.menu_type & kMenuHorizontal;
  const int n = static_cast<int>(r.menu.items.size());
  for (;;) {
    const MenuItem& item = r.menu.items[static_cast<std::size_t>(r.current)];
    if ((item.flags & kItemOpensPulldown) && item.pulldown) {
      const End sub = run_menu(*item.pulldown);
      if (sub == End::failed) {
        end = End::failed;
        return true;
      }
      place_cursor(r);
      if (!horizontal || sub == End::closed) return false;
      move_to(r, (r.current + (sub == End::right ? 1 : n - 1)) % n);
      continue;
    }
    if (item.routine) {
      call_routine(item.routine);
      return false;
    }
    if (horizontal) return false;
    end = End::closed;
    return true;
  }
}

// Acts on one key; true when the menu ends, with `end` saying how.
bool handle_key(Running& r, std::uint16_t key, End& end) {
  const bool horizontal = r.menu.menu_type & kMenuHorizontal;
  if (key == pc::keys::kEsc) {
    end = End::closed;
    return true;
  }
  if (r.current < 0) {
    if (!horizontal && (key == pc::keys::kLeft || key == pc::keys::kRight)) {
      end = key == pc::keys::kLeft ? End::left : End::right;
      return true;
    }
    return false;
  }
  const int n = static_cast<int>(r.menu.items.size());
  switch (key) {
    case pc::keys::kEnter:
      return choose(r, end);
    case pc::keys::kDown:
      if (horizontal) return choose(r, end);
      move_to(r, vertical_neighbour(r, true));
      return false;
    case pc::keys::kUp:
      if (!horizontal) move_to(r, vertical_neighbour(r, false));
      return false;
    case pc::keys::kLeft:
    case pc::keys::kRight:
      if (!horizontal) {
        end = key == pc::keys::kLeft ? End::left : End::right;
        return true;
      }
      move_to(r, (r.current + (key == pc::keys::kRight ? 1 : n - 1)) % n);
      return false;
    case pc::keys::kHome:
      move_to(r, horizontal ? 0 : edge_row_item(r, true));
      return false;
    case pc::keys::kEnd:
      move_to(r, horizontal ? n - 1 : edge_row_item(r, false));
      return false;
    default:
      break;
  }
  const char ch = static_cast<char>(key & 0xFF);
  if (ch == 0) return false;
  const int match = find_hot_char(r, ch);
  if (match < 0) return false;
  move_to(r, match);
  return choose(r, end);
}

End run_menu(Menu& m) {
  const std::uint16_t window = open_window(m.rect.top, m.rect.left, m.rect.bottom, m.rect.right, m.box_type,
                                           m.border_attr, m.window_attr);
  if (window == 0) return End::failed;
  if (m.open_routine) m.open_routine();
  Running r{m, window, -1};
  for (int i = 0; i < static_cast<int>(m.items.size()); ++i) draw_item(r, i, false);
  highlight(r, starting_item(m));

  End end = End::closed;
  for (;;) {
    const std::uint16_t key = pc::bios_read_key();
    if (const MenuItem* hot = find_hot_key(key)) {
      call_routine(hot->routine);
      continue;
    }
    if (handle_key(r, key, end)) break;
  }
  m.last_highlighted = r.current;
  unhighlight(r);
  close_window(window);
  return end;
}

// The tree is discarded however the run ends, the program's exit included.
struct DiscardTree {
  ~DiscardTree() { discard_menu_tree(); }
};

}  // namespace

std::int16_t menu_run() {
  DiscardTree discard;
  MenuTree& t = menu_tree();
  if (t.menus.empty()) return -1;
  const std::uint16_t was = active_window();
  run_menu(*t.menus.front());
  activate_window(was);
  return -1;
}

}  // namespace textwin
