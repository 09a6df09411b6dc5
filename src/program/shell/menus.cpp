// SPDX-License-Identifier: GPL-3.0-or-later
// The menu tree defined from the catalogue, with QUIT! in the Voodoo pull-down.
#include <array>
#include <cstdint>

#include "pc/bios_keys.h"
#include "program/effects/catalogue.h"
#include "program/shell/shell.h"
#include "program/textwin/menu.h"
#include "program/textwin/window.h"

namespace shell {

namespace {

constexpr std::uint8_t kMenuText = 0x70;  // black on light grey
constexpr std::uint8_t kHotChar = 0x74;   // red on light grey
constexpr std::uint8_t kSelected = 0x2F;  // bright white on green

// Where each pull-down of the catalogue sits on the bar, in bar order.
struct BarEntry {
  int column;
  char hot_char;
  std::uint16_t tag;
  std::uint16_t alt_key;  // Alt plus the hot character; bar entries have no routine to call
  int top, left, bottom, right;
};

constexpr std::array<BarEntry, 7> kBar{{
    {2, 'V', 1, 0x2F00, 1, 2, 13, 13},
    {13, 'W', 12, 0x1100, 1, 13, 12, 26},
    {24, 'S', 23, 0x1F00, 1, 24, 12, 37},
    {34, 'G', 34, 0x2200, 1, 32, 12, 47},
    {45, 'I', 45, 0x1700, 1, 44, 12, 57},
    {57, 'A', 56, 0x1E00, 1, 55, 12, 67},
    {67, 'M', 67, 0x3200, 1, 65, 19, 77},
}};

}  // namespace

void define_menus() {
  using namespace textwin;
  const auto pulldowns = effects::catalogue();
  menu_begin(0, 0, 0, 79, kBoxNone, kMenuText, kMenuText, nullptr);
  for (std::size_t i = 0; i < kBar.size() && i < pulldowns.size(); ++i) {
    const BarEntry& e = kBar[i];
    menu_item(0, e.column, pulldowns[i].title, e.hot_char, e.tag, kItemOpensPulldown, nullptr, e.alt_key, 0);
    menu_begin(e.top, e.left, e.bottom, e.right, kBoxSingle, kMenuText, kMenuText, nullptr);
    for (const effects::Item& item : pulldowns[i].items) {
      menu_item(item.row, 0, item.label, item.hot_char, item.tag, 0, item.routine, 0, 0);
      item_hooks(item_hook, nullptr);
    }
    if (i == QuitItem::kPulldown)
      menu_item(QuitItem::kRow, 0, QuitItem::kMenuLabel, QuitItem::kHotChar, QuitItem::kTag, 0,
                farewell_screen, pc::keys::kAltX, 0);
    menu_end(static_cast<std::uint16_t>(e.tag + 1), kMenuPulldown | kMenuRemember, 0, 1, kMenuText, kHotChar,
             0, kSelected);
  }
  menu_end(1, kMenuHorizontal, 0, 1, kMenuText, kHotChar, 0, kSelected);
}

void item_hook() { textwin::window_shadow(0x08); }

}  // namespace shell
