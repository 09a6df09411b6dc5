// SPDX-License-Identifier: GPL-3.0-or-later
// Tests of code page 437 and UTF-8.
#include "vga/cp437.h"

#include <gtest/gtest.h>

#include <set>

namespace {

TEST(Cp437, GlyphsAsThePcShowsThem) {
  struct Case {
    std::uint8_t ch;
    char32_t cp;
  };
  const Case cases[] = {
      {0x00, U' '}, {0x01, U'☺'}, {0x02, U'☻'}, {0x03, U'♥'}, {0x07, U'•'}, {0x0A, U'◙'},      {0x0D, U'♪'},
      {0x10, U'►'}, {0x1A, U'→'}, {0x1F, U'▼'}, {0x41, U'A'}, {0x7F, U'⌂'}, {0x80, U'Ç'},      {0x9E, U'₧'},
      {0xB0, U'░'}, {0xB1, U'▒'}, {0xB2, U'▓'}, {0xB3, U'│'}, {0xC4, U'─'}, {0xC5, U'┼'},      {0xC9, U'╔'},
      {0xCD, U'═'}, {0xCE, U'╬'}, {0xD5, U'╒'}, {0xD6, U'╓'}, {0xDB, U'█'}, {0xDC, U'▄'},      {0xDF, U'▀'},
      {0xE1, U'ß'}, {0xE6, U'µ'}, {0xF9, U'∙'}, {0xFA, U'·'}, {0xFE, U'■'}, {0xFF, U'\u00A0'},
  };
  for (const Case& c : cases) EXPECT_EQ(vga::cp437_to_unicode(c.ch), c.cp) << std::hex << int{c.ch};
}

TEST(Cp437, EveryCharacterButTheTwoBlanksHasAGlyphOfItsOwn) {
  std::set<char32_t> seen;
  for (int ch = 0x01; ch <= 0xFE; ++ch) {
    const char32_t cp = vga::cp437_to_unicode(static_cast<std::uint8_t>(ch));
    EXPECT_TRUE(cp >= 0x20 && cp != 0x7F && !(cp >= 0x80 && cp < 0xA0)) << std::hex << ch;
    EXPECT_TRUE(seen.insert(cp).second) << "duplicate glyph for 0x" << std::hex << ch;
  }
}

TEST(Cp437, AsciiStandInsAreReadable) {
  for (int ch = 0; ch < 256; ++ch) {
    const char a = vga::cp437_to_ascii(static_cast<std::uint8_t>(ch));
    EXPECT_TRUE(a >= 0x20 && a < 0x7F) << std::hex << ch;
    if (ch >= 0x20 && ch < 0x7F) {
      EXPECT_EQ(a, static_cast<char>(ch));
    }
  }
  for (int box : {0xC9, 0xBB, 0xC8, 0xBC, 0xDA, 0xC5, 0xCE, 0xD8})
    EXPECT_EQ(vga::cp437_to_ascii(static_cast<std::uint8_t>(box)), '+');
  for (int h : {0xC4, 0xCD}) EXPECT_EQ(vga::cp437_to_ascii(static_cast<std::uint8_t>(h)), '-');
  for (int v : {0xB3, 0xBA}) EXPECT_EQ(vga::cp437_to_ascii(static_cast<std::uint8_t>(v)), '|');
  for (int block : {0xDB, 0xDC, 0xDD, 0xDE, 0xDF})
    EXPECT_EQ(vga::cp437_to_ascii(static_cast<std::uint8_t>(block)), '#');
  for (int shade : {0xB0, 0xB1, 0xB2}) EXPECT_EQ(vga::cp437_to_ascii(static_cast<std::uint8_t>(shade)), ':');
  EXPECT_EQ(vga::cp437_to_ascii(0x82), 'e');  // é
}

TEST(Cp437, Utf8EncodesOneToFourBytes) {
  std::string s;
  for (char32_t cp : {U'A', U'é', U'░', U'\U0001F600'}) vga::append_utf8(s, cp);
  EXPECT_EQ(s, "A\xC3\xA9\xE2\x96\x91\xF0\x9F\x98\x80");
}

}  // namespace
