// SPDX-License-Identifier: GPL-3.0-or-later
// The window stack: boxes, saved cells, cursors, text and shadows.
#include "program/textwin/window.h"

#include <algorithm>
#include <array>
#include <vector>

#include "program/textwin/heap.h"

namespace textwin {

namespace {

struct BoxGlyphs {
  std::uint8_t top_left, top_right, bottom_left, bottom_right, across, down;
};

constexpr std::array<BoxGlyphs, 5> kBoxes{{
    {0xDA, 0xBF, 0xC0, 0xD9, 0xC4, 0xB3},  // ┌┐└┘─│
    {0xC9, 0xBB, 0xC8, 0xBC, 0xCD, 0xBA},  // ╔╗╚╝═║
    {0xD5, 0xB8, 0xD4, 0xBE, 0xCD, 0xB3},  // ╒╕╘╛═│
    {0xD6, 0xB7, 0xD3, 0xBD, 0xC4, 0xBA},  // ╓╖╙╜─║
    {0xDB, 0xDB, 0xDB, 0xDB, 0xDB, 0xDB},  // █
}};

struct SavedCell {
  std::int8_t row;
  std::int8_t col;
  pc::Cell cell;
};

struct Window {
  std::uint16_t handle = 0;
  Rect rect;
  Rect interior;
  std::uint8_t attr = 0;
  int cursor_row = 0;  // inside the interior
  int cursor_col = 0;
  std::vector<pc::Cell> covered;  // row-major over rect
  bool has_shadow = false;
  std::vector<SavedCell> shadow;
};

std::vector<Window> g_stack;
std::uint16_t g_active = 0;
std::uint16_t g_next_handle = 1;

std::size_t record_bytes(const Window& w) { return kWindowRecordBytes + w.covered.size() * kSavedCellBytes; }
std::size_t shadow_bytes(const Window& w) { return kShadowRecordBytes + w.shadow.size() * kSavedCellBytes; }

Window* find(std::uint16_t handle) {
  for (Window& w : g_stack)
    if (w.handle == handle) return &w;
  return nullptr;
}

std::uint16_t take_handle() {
  for (;;) {
    const std::uint16_t h = g_next_handle++;
    if (h != 0 && !find(h)) return h;
  }
}

void draw_box(const Rect& r, const BoxGlyphs& g, std::uint8_t attr) {
  for (int c = r.left + 1; c < r.right; ++c) {
    write_cell(r.top, c, {g.across, attr});
    write_cell(r.bottom, c, {g.across, attr});
  }
  for (int row = r.top + 1; row < r.bottom; ++row) {
    write_cell(row, r.left, {g.down, attr});
    write_cell(row, r.right, {g.down, attr});
  }
  write_cell(r.top, r.left, {g.top_left, attr});
  write_cell(r.top, r.right, {g.top_right, attr});
  write_cell(r.bottom, r.left, {g.bottom_left, attr});
  write_cell(r.bottom, r.right, {g.bottom_right, attr});
}

// The cells a window's shadow covers: two columns right of it from its second row down,
// and the row under it from its third column to the shadow's right edge.
template <typename F>
void for_each_shadow_cell(const Rect& r, F&& f) {
  for (int row = r.top + 1; row <= r.bottom; ++row)
    for (int c = r.right + 1; c <= r.right + 2; ++c)
      if (pc::TextScreen::inside(row, c)) f(row, c);
  for (int c = r.left + 2; c <= r.right + 2; ++c)
    if (pc::TextScreen::inside(r.bottom + 1, c)) f(r.bottom + 1, c);
}

void remove(std::vector<Window>::iterator it) {
  for (auto s = it->shadow.rbegin(); s != it->shadow.rend(); ++s) write_cell(s->row, s->col, s->cell);
  const Rect& r = it->rect;
  const int width = r.right - r.left + 1;
  for (int row = r.top; row <= r.bottom; ++row)
    for (int c = r.left; c <= r.right; ++c)
      write_cell(row, c, it->covered[static_cast<std::size_t>((row - r.top) * width + c - r.left)]);
  if (it->has_shadow) heap_give(shadow_bytes(*it));
  heap_give(record_bytes(*it));
  const bool was_active = it->handle == g_active;
  g_stack.erase(it);
  if (was_active) g_active = g_stack.empty() ? 0 : g_stack.back().handle;
}

void scroll_up(const Rect& in, std::uint8_t attr) {
  for (int row = in.top; row < in.bottom; ++row)
    for (int c = in.left; c <= in.right; ++c) write_cell(row, c, read_cell(row + 1, c));
  for (int c = in.left; c <= in.right; ++c) write_cell(in.bottom, c, {' ', attr});
}

}  // namespace

std::uint16_t open_window(int top, int left, int bottom, int right, int box_type, std::uint8_t border_attr,
                          std::uint8_t window_attr) {
  if (box_type < 0 || box_type > kBoxNone) return 0;
  const Rect rect{top, left, bottom, right};
  const int inset = box_type == kBoxNone ? 0 : 1;
  const Rect interior{top + inset, left + inset, bottom - inset, right - inset};
  if (interior.bottom < interior.top || interior.right < interior.left) return 0;
  if (!pc::TextScreen::inside(top, left) || !pc::TextScreen::inside(bottom, right)) return 0;

  Window w;
  w.rect = rect;
  w.interior = interior;
  w.attr = window_attr;
  const std::size_t cells = static_cast<std::size_t>((bottom - top + 1) * (right - left + 1));
  if (!heap_take(kWindowRecordBytes + cells * kSavedCellBytes)) return 0;
  w.covered.reserve(cells);
  for (int row = top; row <= bottom; ++row)
    for (int c = left; c <= right; ++c) w.covered.push_back(read_cell(row, c));
  w.handle = take_handle();

  if (box_type != kBoxNone) draw_box(rect, kBoxes[static_cast<std::size_t>(box_type)], border_attr);
  fill_region(interior.top, interior.left, interior.bottom, interior.right, ' ', window_attr);
  g_stack.push_back(std::move(w));
  g_active = g_stack.back().handle;
  cursor_to(interior.top, interior.left);
  return g_active;
}

void window_write(std::string_view text) {
  Window* w = find(g_active);
  if (!w) return;
  const Rect& in = w->interior;
  const int rows = in.bottom - in.top + 1;
  const int cols = in.right - in.left + 1;
  auto next_row = [&] {
    w->cursor_col = 0;
    if (++w->cursor_row < rows) return;
    w->cursor_row = rows - 1;
    scroll_up(in, w->attr);
  };
  for (char ch : text) {
    if (ch == '\n') {
      next_row();
    } else if (ch == '\r') {
      w->cursor_col = 0;
    } else {
      write_cell(in.top + w->cursor_row, in.left + w->cursor_col, {static_cast<std::uint8_t>(ch), w->attr});
      if (++w->cursor_col >= cols) next_row();
    }
  }
  cursor_to(in.top + w->cursor_row, in.left + w->cursor_col);
}

void window_shadow(std::uint8_t attr) {
  Window* w = find(g_active);
  if (!w || w->has_shadow) return;
  std::size_t cells = 0;
  for_each_shadow_cell(w->rect, [&](int, int) { ++cells; });
  if (!heap_take(kShadowRecordBytes + cells * kSavedCellBytes)) return;
  w->has_shadow = true;
  w->shadow.reserve(cells);
  for_each_shadow_cell(w->rect, [&](int row, int c) {
    const pc::Cell old = read_cell(row, c);
    w->shadow.push_back({static_cast<std::int8_t>(row), static_cast<std::int8_t>(c), old});
    write_cell(row, c, {old.ch, static_cast<std::uint8_t>(attr | (old.attr & 0x80))});
  });
}

void close_all_windows() {
  while (!g_stack.empty()) remove(std::prev(g_stack.end()));
}

std::uint16_t active_window() { return g_active; }

void activate_window(std::uint16_t handle) {
  if (find(handle)) g_active = handle;
}

void close_window(std::uint16_t handle) {
  auto it = std::find_if(g_stack.begin(), g_stack.end(), [&](const Window& w) { return w.handle == handle; });
  if (it != g_stack.end()) remove(it);
}

Rect window_interior(std::uint16_t handle) {
  const Window* w = find(handle);
  return w ? w->interior : Rect{0, 0, -1, -1};
}

int open_window_count() { return static_cast<int>(g_stack.size()); }

void reset_window_stack() {
  for (const Window& w : g_stack) {
    if (w.has_shadow) heap_give(shadow_bytes(w));
    heap_give(record_bytes(w));
  }
  g_stack.clear();
  g_active = 0;
}

}  // namespace textwin
