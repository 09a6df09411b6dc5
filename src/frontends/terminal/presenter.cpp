// SPDX-License-Identifier: GPL-3.0-or-later
// The screen drawn with ANSI sequences, only the cells that changed.
#include "frontends/terminal/presenter.h"

#include <algorithm>

#include "session/printable.h"
#include "vga/cp437.h"

namespace terminal {

namespace {

void move_to(std::string& out, int row, int col) {
  out += "\x1b[";
  out += std::to_string(row + 1);
  out += ';';
  out += std::to_string(col + 1);
  out += 'H';
}

constexpr const char* kHideCursor = "\x1b[?25l";
constexpr const char* kShowCursor = "\x1b[?25h";
constexpr const char* kResetAndClear = "\x1b[0m\x1b[H\x1b[2J";

// Where the character that starts column `col` of `text` (UTF-8, one column each) begins;
// text.size() when it has fewer.
std::size_t column_start(const std::string& text, int col) {
  std::size_t at = 0;
  for (int c = 0; at < text.size(); ++at)
    if ((static_cast<unsigned char>(text[at]) & 0xC0) != 0x80 && c++ == col) break;
  return at;
}

// `text` in at most `cols` columns: when longer, cut after the last word that leaves room for
// an ellipsis (or within a word that long), and the ellipsis.
std::string fitted(const std::string& text, int cols, bool utf8) {
  if (column_start(text, cols) == text.size()) return text;
  const std::string ellipsis = utf8 ? "\u2026" : "...";
  const int room = cols - (utf8 ? 1 : 3);
  if (room <= 0) return text.substr(0, column_start(text, cols));
  std::size_t cut = column_start(text, room);
  if (const std::size_t space = text.rfind(' ', cut); space != std::string::npos && space > cut / 2)
    cut = space;
  return text.substr(0, cut) + ellipsis;
}

}  // namespace

Presenter::Presenter(ColorMode mode, bool utf8) : utf8_(utf8) {
  for (int a = 0; a < 256; ++a)
    append_sgr(sgr_[static_cast<std::size_t>(a)], static_cast<std::uint8_t>(a), mode);
}

void Presenter::glyph(std::string& out, std::uint8_t ch) const {
  if (utf8_)
    vga::append_utf8(out, vga::cp437_to_unicode(ch));
  else
    out += vga::cp437_to_ascii(ch);
}

void Presenter::attr(std::string& out, std::uint8_t a, int& current) const {
  if (current == a) return;
  out += sgr_[a];
  current = a;
}

std::string Presenter::too_small(int rows, int cols) {
  std::string out;
  if (small_ && rows == rows_ && cols == cols_) return out;
  small_ = true;
  valid_ = false;
  rows_ = rows;
  cols_ = cols;
  const std::string message = "Vornaby needs a terminal of 80x25; this one is " + std::to_string(cols) + "x" +
                              std::to_string(rows) + ". Please enlarge it, or press Esc to leave.";
  out = kHideCursor;
  out += kResetAndClear;
  // Word-wrapped to the width, a line each (a word longer than the width is cut), as far as
  // the rows go.
  const auto width = static_cast<std::size_t>(std::max(cols, 1));
  int row = 0;
  std::string line;
  const auto put_line = [&] {
    if (row >= std::max(rows, 1)) return;
    move_to(out, row++, 0);
    out += line.substr(0, width);
    line.clear();
  };
  for (std::size_t at = 0; at < message.size();) {
    const std::size_t end = std::min(message.find(' ', at), message.size());
    const std::string word = message.substr(at, end - at);
    if (!line.empty() && line.size() + 1 + word.size() > width) put_line();
    line += (line.empty() ? "" : " ") + word;
    at = end + 1;
  }
  if (!line.empty()) put_line();
  drawing_ = -1;
  cursor_on_ = false;
  return out;
}

std::string Presenter::update(const pc::TextScreen& screen, int rows, int cols) {
  if (rows < kRows || cols < kCols) return too_small(rows, cols);
  const bool full = !valid_ || rows != rows_ || cols != cols_;
  small_ = false;
  valid_ = true;
  rows_ = rows;
  cols_ = cols;
  if (full) drawing_ = -1;  // the erase below leaves the terminal's own colours, no PC attribute

  std::string cells;
  // Where the terminal's cursor is after the last glyph written, -1 when unknown.
  int at_row = -1, at_col = -1;
  for (int r = 0; r < kRows; ++r) {
    for (int c = 0; c < kCols; ++c) {
      const pc::Cell cell = screen.at(r, c);
      pc::Cell& shown = shown_[static_cast<std::size_t>(r * kCols + c)];
      if (!full && cell == shown) continue;
      if (at_row != r || at_col != c) move_to(cells, r, c);
      attr(cells, cell.attr, drawing_);
      glyph(cells, cell.ch);
      shown = cell;
      at_row = r;
      // After the last column the terminal waits to wrap: not a position to go on from.
      at_col = c + 1 < kCols ? c + 1 : -1;
    }
  }
  if (rows > kRows && (full || notice_changed_)) {
    move_to(cells, kRows, 0);
    cells += "\x1b[0m";
    cells += fitted(notice_, cols - 1, utf8_);
    cells += "\x1b[K";
    drawing_ = -1;
  }
  notice_changed_ = false;
  const bool drew = !cells.empty();

  std::string out;
  bool cursor_shown = cursor_on_;
  if (full || (drew && cursor_on_)) {
    out = kHideCursor;  // no cursor flying over the cells being drawn
    cursor_shown = false;
  }
  if (full) out += kResetAndClear;
  out += cells;
  const int row = screen.cursor_row(), col = screen.cursor_col();
  const bool want = screen.cursor_visible() && pc::TextScreen::inside(row, col);
  if (want) {
    const bool there = !drew && !full && row == cursor_row_ && col == cursor_col_;
    if (!there) move_to(out, row, col);
    if (!cursor_shown) out += kShowCursor;
    cursor_row_ = row;
    cursor_col_ = col;
  } else {
    if (cursor_shown) out += kHideCursor;
    cursor_row_ = cursor_col_ = -1;
  }
  cursor_on_ = want;
  return out;
}

void Presenter::set_notice(std::string text) {
  // Only what a terminal shows as it is: the text comes from libraries' messages.
  text = session::printable(text, kCols * 2);
  if (text == notice_) return;
  notice_ = std::move(text);
  notice_changed_ = true;
}

std::string Presenter::final_picture(const pc::TextScreen& screen, int cols) const {
  int last = kRows;
  const int cr = screen.cursor_row();
  if (screen.cursor_visible() && screen.cursor_col() == 0 && cr >= 0 && cr < kRows) {
    bool empty = true;
    for (int r = cr; r < kRows && empty; ++r)
      for (int c = 0; c < kCols && empty; ++c) {
        const std::uint8_t ch = screen.at(r, c).ch;
        empty = ch == ' ' || ch == 0x00 || ch == 0xFF;
      }
    if (empty) last = cr;
  }
  const int width = cols < kCols ? cols : kCols;
  std::string out;
  for (int r = 0; r < last; ++r) {
    int current = -1;
    for (int c = 0; c < width; ++c) {
      const pc::Cell cell = screen.at(r, c);
      attr(out, cell.attr, current);
      glyph(out, cell.ch);
    }
    out += "\x1b[0m\r\n";
  }
  return out;
}

}  // namespace terminal
