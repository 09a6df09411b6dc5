// SPDX-License-Identifier: GPL-3.0-or-later
// Tests of the key-list parser.
#include "session/key_script.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using session::ScriptKey;

TEST(KeyScript, NamesCharactersCodesAndTimes) {
  const std::vector<ScriptKey> keys = session::parse_key_script(
      "Enter esc Up DOWN Left Right Home End Alt-X alt-v Alt-1 q Q 1 ; 0x2d00 @ @250 Esc @0 x");
  const std::vector<ScriptKey> expected = {
      {0x1C0D},
      {0x011B},
      {0x4800},
      {0x5000},
      {0x4B00},
      {0x4D00},
      {0x4700},
      {0x4F00},
      {0x2D00},
      {0x2F00},
      {0x7800},
      {0x1071},
      {0x1051},
      {0x0231},
      {0x273B},
      {0x2D00},
      {0x0340},  // a lone @ is the key
      {0x011B, true, pc::from_ms(250)},
      {0x2D78, true, 0},
  };
  EXPECT_EQ(keys, expected);
  EXPECT_TRUE(session::parse_key_script("  \t\n").empty());
}

TEST(KeyScript, BadTokensAreNamedInTheError) {
  for (const char* bad : {"Enter Foo", "Alt-!", "0x", "0xZZ", "0x12345", "@ms Enter", "@-5 Enter",
                          "@10 @20 Enter", "Enter @100", "é"}) {
    try {
      session::parse_key_script(bad);
      ADD_FAILURE() << "accepted: " << bad;
    } catch (const std::invalid_argument& e) {
      EXPECT_NE(std::string(e.what()).find("key list"), std::string::npos) << e.what();
    }
  }
}

}  // namespace
