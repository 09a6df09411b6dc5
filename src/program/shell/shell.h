// SPDX-License-Identifier: GPL-3.0-or-later
// The program shell: entry routine, menu tree, the QUIT! item and the farewell screen.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

// The program shell: the main screen, the menu tree and the farewell screen.
namespace shell {

// The entry routine, called once the run time's start-up code has calibrated the wait:
// paints the main screen, defines the menus and runs them; ends in farewell_screen.
[[noreturn]] void entry();

// The Voodoo pull-down's last item, which belongs to the shell: it leaves the demo. The menus,
// the command line's list and the page's catalogue all read it from here.
struct QuitItem {
  static constexpr std::size_t kPulldown = 0;
  static constexpr int kRow = 10;
  // As the pull-down shows it, and without the blanks around it.
  static constexpr const char* kMenuLabel = "  QUIT!   ";
  static constexpr std::string_view kLabel = std::string_view(kMenuLabel).substr(2, 5);
  static constexpr char kHotChar = 'Q';
  static constexpr std::uint16_t kTag = 11;
  static constexpr std::string_view kRoutine = "farewell_screen";
};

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
