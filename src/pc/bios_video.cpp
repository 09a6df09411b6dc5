// SPDX-License-Identifier: GPL-3.0-or-later
// The BIOS video service on text page 0, and the teletype bell.
#include "pc/bios_video.h"

namespace pc {

namespace {

constexpr std::uint8_t kVideoInterrupt = 0x10;
constexpr std::uint8_t kBlankAttr = 0x07;

// Scrolls the whole page up one row. The new bottom row is blank in the attribute of the
// cell under the cursor, which the BIOS teletype reads (function 0x08) before it scrolls.
void scroll_up(TextScreen& s) {
  const int col = s.cursor_col();
  const std::uint8_t fill =
      TextScreen::inside(TextScreen::kRows - 1, col) ? s.at(TextScreen::kRows - 1, col).attr : kBlankAttr;
  for (int r = 1; r < TextScreen::kRows; ++r)
    for (int c = 0; c < TextScreen::kCols; ++c) s.set(r - 1, c, s.at(r, c));
  for (int c = 0; c < TextScreen::kCols; ++c) s.set(TextScreen::kRows - 1, c, Cell{' ', fill});
}

// Line feed: down one row, scrolling at the last one.
void line_feed(TextScreen& s, int col) {
  const int row = s.cursor_row() + 1;
  if (row < TextScreen::kRows) {
    s.set_cursor(row, col);
    return;
  }
  s.set_cursor(TextScreen::kRows - 1, col);
  scroll_up(s);
}

}  // namespace

void bios_set_cursor(Machine& m, int row, int col) {
  m.bios_call(kVideoInterrupt, 0x02);
  m.screen().set_cursor(row, col);
}

void bios_write_char_attr(Machine& m, std::uint8_t ch, std::uint8_t attr, std::uint16_t count) {
  m.bios_call(kVideoInterrupt, 0x09);
  TextScreen& s = m.screen();
  // The cells are written with rep stosw, so a count of 0 writes none.
  constexpr int kPage = TextScreen::kRows * TextScreen::kCols;
  const int start = s.cursor_row() * TextScreen::kCols + s.cursor_col();
  for (int i = start; i < start + count && i < kPage; ++i)
    if (i >= 0) s.set(i / TextScreen::kCols, i % TextScreen::kCols, Cell{ch, attr});
}

void bios_teletype(Machine& m, std::uint8_t ch) {
  m.bios_call(kVideoInterrupt, 0x0E);
  TextScreen& s = m.screen();
  const int row = s.cursor_row();
  const int col = s.cursor_col();
  switch (ch) {
    case '\a':
      bios_beep(m);
      return;
    case '\b':
      if (col > 0) s.set_cursor(row, col - 1);
      return;
    case '\n':
      line_feed(s, col);
      return;
    case '\r':
      s.set_cursor(row, 0);
      return;
    default:
      if (TextScreen::inside(row, col)) s.set(row, col, Cell{ch, s.at(row, col).attr});
      if (col + 1 < TextScreen::kCols)
        s.set_cursor(row, col + 1);
      else
        line_feed(s, 0);
  }
}

void bios_beep(Machine& m) {
  Machine::BiosScope bios(m);
  m.out(0x43, 0xB6);  // channel 2, low then high byte, mode 3
  m.out(0x42, kBellDivisor & 0xFF);
  m.out(0x42, kBellDivisor >> 8);
  const std::uint8_t saved = m.in(Machine::kSystemPort);
  m.out(Machine::kSystemPort, saved | 0x03);
  m.idle(kBellLength);
  // Port B goes back as it was found, so the gate closes unless the caller had it open.
  m.out(Machine::kSystemPort, saved);
}

}  // namespace pc
