// SPDX-License-Identifier: GPL-3.0-or-later
// The page's keys: names and modifiers to BIOS codes, 0 where the BIOS has none.
#include "frontends/web/keys.h"

#include <gtest/gtest.h>

#include "pc/bios_keys.h"

namespace {

struct Case {
  const char* name;
  unsigned modifiers;
  std::uint16_t code;
};

// Codes as a US keyboard's BIOS returns them: scan code high, character low.
TEST(WebKeys, PageKeyNamesBecomeBiosCodes) {
  using web::kAlt, web::kCtrl, web::kShift;
  const Case cases[] = {
      {"a", 0, 0x1E61},
      {"A", kShift, 0x1E41},
      {" ", 0, 0x3920},
      {"1", 0, 0x0231},
      {"x", kAlt, 0x2D00},
      {"X", kAlt | kShift, 0x2D00},
      {"1", kAlt, 0x7800},
      {"a", kCtrl, 0x1E01},
      {"A", kCtrl | kShift, 0x1E01},
      {"\x01", kCtrl, 0x1E01},
      {"Enter", 0, 0x1C0D},
      {"Enter", kCtrl, 0x1C0A},
      {"Escape", 0, 0x011B},
      {"Backspace", 0, 0x0E08},
      {"Backspace", kCtrl, 0x0E7F},
      {"Tab", 0, 0x0F09},
      {"Tab", kShift, 0x0F00},
      {"ArrowUp", 0, 0x4800},
      {"ArrowUp", kShift, 0x4800},
      {"ArrowDown", 0, 0x5000},
      {"ArrowLeft", 0, 0x4B00},
      {"ArrowRight", 0, 0x4D00},
      {"Home", 0, 0x4700},
      {"Home", kCtrl, 0x7700},
      {"End", 0, 0x4F00},
      {"End", kCtrl, 0x7500},
      {"PageUp", 0, 0x4900},
      {"PageUp", kCtrl, 0x8400},
      {"PageDown", 0, 0x5100},
      {"ArrowLeft", kCtrl, 0x7300},
      {"ArrowRight", kCtrl, 0x7400},
      {"F1", 0, 0x3B00},
      {"F1", kShift, 0x5400},
      {"F1", kCtrl, 0x5E00},
      {"F1", kAlt, 0x6800},
      {"F10", 0, 0x4400},
      {"F10", kAlt, 0x7100},
      {"Insert", 0, 0x5200},
      {"Delete", 0, 0x5300},
  };
  for (const Case& c : cases)
    EXPECT_EQ(web::bios_key(c.name, c.modifiers), c.code) << c.name << " " << c.modifiers;
}

TEST(WebKeys, KeysWithoutBiosCodesGiveZero) {
  for (const char* name :
       {"", "F0", "F11", "F12", "F13", "F1x", "Shift", "Control", "Meta", "Unidentified", "\xC3"})
    EXPECT_EQ(web::bios_key(name, 0), 0) << name;
  EXPECT_EQ(web::bios_key(",", web::kAlt), 0);
  EXPECT_EQ(web::bios_key("1", web::kCtrl), 0);
  EXPECT_EQ(web::bios_key("ArrowUp", web::kCtrl), 0);
  EXPECT_EQ(web::bios_key("ArrowUp", web::kAlt), 0);
}

}  // namespace
