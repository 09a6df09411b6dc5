// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The program shell: the main screen, the menu tree and the farewell screen.
namespace shell {

// The entry routine, called once the run time's start-up code has calibrated the wait:
// paints the main screen, defines the menus and runs them; ends in farewell_screen.
[[noreturn]] void entry();

// Defines the bar and its seven pull-downs from the effect catalogue, with "QUIT!" last in
// the Voodoo pull-down.
void define_menus();

// The before hook of every pull-down item but "QUIT!": gives the open pull-down its shadow.
void item_hook();

// Closes every window, paints the closing picture, waits a second, prints the closing
// question and contact line on the console and ends the program with status 0.
[[noreturn]] void farewell_screen();

// The line printed after " If not, write to: ".
inline constexpr const char* kContactLine = "the Vornaby issue tracker";

}  // namespace shell
