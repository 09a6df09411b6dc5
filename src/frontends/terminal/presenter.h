// SPDX-License-Identifier: GPL-3.0-or-later
// The emulated text screen drawn on a terminal with ANSI sequences.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "frontends/terminal/colors.h"
#include "pc/text_screen.h"

namespace terminal {

// Turns the emulated text screen into terminal output, 80 x 25 in the top-left corner.
//
// It writes its own ANSI sequences and keeps a copy of what the terminal shows, so that only
// changed cells go out, rather than drawing through ncurses' windows: ncurses can give 24-bit
// colour only with a "-direct" terminfo entry (COLORTERM=truecolor with TERM=xterm-256color is
// the common case) and needs a colour pair for each of the 128 colour combinations, which
// 8-colour terminals do not have. Cursor moves, SGR and erase are the ECMA-48 sequences every
// terminal in use understands.
class Presenter {
 public:
  Presenter(ColorMode mode, bool utf8);

  // The bytes that bring the terminal from what it shows to `screen`; empty when nothing
  // changed. A terminal smaller than 80 x 25 gets a request to enlarge it instead, wrapped
  // to its width.
  std::string update(const pc::TextScreen& screen, int rows, int cols);
  // What the terminal shows is unknown (after a resize or a suspend): redraw all next time.
  void invalidate() { valid_ = false; }
  // A line of the program's own (no sound card) under the screen, where the terminal has a
  // line there, cut to its width; the emulated screen is never drawn over. Empty: none.
  void set_notice(std::string text);
  // The terminal shows the request to enlarge it rather than the screen.
  bool asking_to_enlarge() const { return small_; }

  // The screen as lines for the normal screen after the run, clipped to `cols`: every row,
  // or the rows above the cursor when the cursor starts an empty rest of the screen (as the
  // farewell leaves it), so the shell prompt comes where the DOS prompt would.
  std::string final_picture(const pc::TextScreen& screen, int cols) const;

 private:
  static constexpr int kRows = pc::TextScreen::kRows;
  static constexpr int kCols = pc::TextScreen::kCols;

  void glyph(std::string& out, std::uint8_t ch) const;
  void attr(std::string& out, std::uint8_t a, int& current) const;
  std::string too_small(int rows, int cols);

  bool utf8_;
  std::array<std::string, 256> sgr_;  // the SGR sequence of each attribute
  bool valid_ = false;
  bool small_ = false;  // showing the size message
  int rows_ = 0, cols_ = 0;
  std::array<pc::Cell, kRows * kCols> shown_{};
  int drawing_ = -1;  // the attribute the terminal draws with, -1 when unknown
  int cursor_row_ = -1, cursor_col_ = -1;
  bool cursor_on_ = false;
  std::string notice_;
  bool notice_changed_ = false;
};

}  // namespace terminal
