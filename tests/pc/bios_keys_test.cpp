// SPDX-License-Identifier: GPL-3.0-or-later
// The one table of BIOS codes for keys that type no character, which every front end's key
// events go through, against the codes of the read-key service's documented table.
#include "pc/bios_keys.h"

#include <gtest/gtest.h>

namespace {

using pc::keys::Key;
using pc::keys::key_code;
using pc::keys::Modifiers;

constexpr Modifiers kShift{.shift = true};
constexpr Modifiers kCtrl{.ctrl = true};
constexpr Modifiers kAlt{.alt = true};

struct Case {
  Key key;
  Modifiers held;
  std::uint16_t code;
};

const Case kCases[] = {
    {Key::enter, {}, 0x1C0D},
    {Key::enter, kCtrl, 0x1C0A},
    {Key::enter, kAlt, 0},
    {Key::escape, {}, 0x011B},
    {Key::escape, kShift, 0x011B},
    {Key::backspace, {}, 0x0E08},
    {Key::backspace, kCtrl, 0x0E7F},
    {Key::tab, {}, 0x0F09},
    {Key::tab, kShift, 0x0F00},
    {Key::up, {}, 0x4800},
    {Key::up, kShift, 0x4800},
    {Key::up, kCtrl, 0},
    {Key::down, {}, 0x5000},
    {Key::left, {}, 0x4B00},
    {Key::left, kCtrl, 0x7300},
    {Key::right, kCtrl, 0x7400},
    {Key::right, kAlt, 0},
    {Key::home, {}, 0x4700},
    {Key::home, kCtrl, 0x7700},
    {Key::end, {}, 0x4F00},
    {Key::end, kCtrl, 0x7500},
    {Key::page_up, {}, 0x4900},
    {Key::page_up, kCtrl, 0x8400},
    {Key::page_down, {}, 0x5100},
    {Key::page_down, kCtrl, 0x7600},
    {Key::insert, {}, 0x5200},
    {Key::del, {}, 0x5300},
    {Key::f1, {}, 0x3B00},
    {Key::f10, {}, 0x4400},
    {Key::f1, kShift, 0x5400},
    {Key::f10, kShift, 0x5D00},
    {Key::f1, kCtrl, 0x5E00},
    {Key::f10, kCtrl, 0x6700},
    {Key::f1, kAlt, 0x6800},
    {Key::f10, kAlt, 0x7100},
    {Key::f11, {}, 0},
    {Key::f12, kShift, 0},
    // Alt counts before Ctrl, Ctrl before Shift.
    {Key::left, {.shift = true, .ctrl = true}, 0x7300},
    {Key::f2, {.ctrl = true, .alt = true}, 0x6900},
    {Key::left, {.ctrl = true, .alt = true}, 0},
};

TEST(BiosKeys, KeysWithoutACharacterGiveTheReadKeyServicesCodes) {
  for (const Case& c : kCases)
    EXPECT_EQ(key_code(c.key, c.held), c.code)
        << "key " << static_cast<int>(c.key) << " shift " << c.held.shift << " ctrl " << c.held.ctrl
        << " alt " << c.held.alt;
}

TEST(BiosKeys, ModifiedFunctionKeysHaveNames) {
  EXPECT_EQ(pc::keys::key_name(0x5400), "Shift-F1");
  EXPECT_EQ(pc::keys::key_name(0x6700), "Ctrl-F10");
  EXPECT_EQ(pc::keys::key_name(0x6800), "Alt-F1");
  EXPECT_EQ(pc::keys::key_name(0x7100), "Alt-F10");
}

}  // namespace
