// SPDX-License-Identifier: GPL-3.0-or-later
// The window stack: boxed windows that save what they cover, with cursors and shadows.
#pragma once
#include <cstdint>
#include <string_view>

#include "program/textwin/screen.h"

// The window stack: windows that save the cells they cover and put them back when they
// close, with an optional box, a text cursor of their own and at most one drop shadow.
namespace textwin {

inline constexpr int kBoxSingle = 0;  // single-line box in the outer rows and columns
inline constexpr int kBoxNone = 5;    // no box: the interior is the whole rectangle
// Box types 1 to 4 draw a double-line box, double lines across with single ones down,
// single across with double down, and a box of full blocks.

// Opens a window as the active one, its cursor and the hardware cursor at interior row 0,
// column 0. Returns a nonzero handle, or 0 with nothing drawn for a box type above 5, a
// rectangle that leaves no interior or does not lie on the screen, or memory run out.
std::uint16_t open_window(int top, int left, int bottom, int right, int box_type, std::uint8_t border_attr,
                          std::uint8_t window_attr);
// Writes text at the active window's cursor with wrap and scroll; line feed goes to the
// start of the next row, carriage return to the start of the row. Other characters are
// written as they are. Nothing without an open window.
void window_write(std::string_view text);
// Darkens the cells below and to the right of the active window (bit 7 of each covered
// attribute kept), once per window; removed when the window closes.
void window_shadow(std::uint8_t attr);
// Closes every window, newest first, each shadow and covered cell put back.
void close_all_windows();

// --- for the menu engine ------------------------------------------------------------------
std::uint16_t active_window();  // 0 when none is open
// Makes an open window the active one; a handle no longer open changes nothing.
void activate_window(std::uint16_t handle);
// Closes one window; the ones opened after it must be closed already.
void close_window(std::uint16_t handle);
// The interior of an open window; an empty rectangle (bottom above top) for any other handle.
Rect window_interior(std::uint16_t handle);
int open_window_count();

// Forgets every window without putting anything back (video_init).
void reset_window_stack();

}  // namespace textwin
