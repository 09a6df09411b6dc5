// SPDX-License-Identifier: GPL-3.0-or-later
// Tests of the key decoder on the sequences terminals send.
#include "frontends/terminal/key_decoder.h"

#include <gtest/gtest.h>

#include "pc/bios_keys.h"

namespace {

using Keys = std::vector<std::uint16_t>;

Keys decode(std::string_view bytes, bool utf8 = true) {
  terminal::KeyDecoder d(utf8);
  Keys keys;
  d.feed(bytes, keys);
  d.expire(keys);
  return keys;
}

struct Case {
  const char* what;
  std::string_view bytes;
  Keys keys;
};

// Byte sequences as xterm, tmux, rxvt and the Linux console send them.
const Case kSequences[] = {
    {"Esc alone", "\x1b", {0x011B}},
    {"Enter as CR", "\r", {0x1C0D}},
    {"Enter as LF", "\n", {0x1C0D}},
    {"Backspace as DEL", "\x7f", {0x0E08}},
    {"Backspace as BS", "\b", {0x0E08}},
    {"Tab", "\t", {0x0F09}},
    {"q", "q", {0x1071}},
    {"Q", "Q", {0x1051}},
    {"1", "1", {0x0231}},
    {"!", "!", {0x0221}},
    {"space", " ", {0x3920}},
    {"tilde", "~", {0x297E}},
    {"Ctrl-A", "\x01", {0x1E01}},
    {"Ctrl-Z", "\x1a", {0x2C1A}},
    {"CSI cursor keys (xterm, tmux)", "\x1b[A\x1b[B\x1b[C\x1b[D", {0x4800, 0x5000, 0x4D00, 0x4B00}},
    {"CSI Home End", "\x1b[H\x1b[F", {0x4700, 0x4F00}},
    {"SS3 cursor keys (application mode)", "\x1bOA\x1bOB\x1bOC\x1bOD", {0x4800, 0x5000, 0x4D00, 0x4B00}},
    {"SS3 Home End", "\x1bOH\x1bOF", {0x4700, 0x4F00}},
    {"Home End as 1~ 4~ (tmux, Linux console)", "\x1b[1~\x1b[4~", {0x4700, 0x4F00}},
    {"Home End as 7~ 8~ (rxvt)", "\x1b[7~\x1b[8~", {0x4700, 0x4F00}},
    {"Insert Delete PgUp PgDn", "\x1b[2~\x1b[3~\x1b[5~\x1b[6~", {0x5200, 0x5300, 0x4900, 0x5100}},
    {"F1-F4 as SS3", "\x1bOP\x1bOS", {0x3B00, 0x3E00}},
    {"F5 F10 as CSI n~", "\x1b[15~\x1b[21~", {0x3F00, 0x4400}},
    {"F1 F5 on the Linux console", "\x1b[[A\x1b[[E", {0x3B00, 0x3F00}},
    {"Shift-Tab", "\x1b[Z", {0x0F00}},
    {"Shift-Up is Up", "\x1b[1;2A", {0x4800}},
    {"Ctrl-Left Ctrl-Right", "\x1b[1;5D\x1b[1;5C", {0x7300, 0x7400}},
    {"Ctrl-Shift-Left is Ctrl-Left", "\x1b[1;6D", {0x7300}},
    {"Shift-F1 Ctrl-F5 Alt-F10", "\x1b[11;2~\x1b[15;5~\x1b[21;3~", {0x5400, 0x6200, 0x7100}},
    {"Alt-Ctrl-F6 is Alt-F6", "\x1b[17;7~", {0x6D00}},
    {"Alt-x as ESC prefix", "\x1bx", {0x2D00}},
    {"Alt-X with shift", "\x1bX", {0x2D00}},
    {"Alt-P with shift (not a DCS)", "\x1bP", {0x1900}},
    {"Alt-v", "\x1bv", {0x2F00}},
    {"Alt-1 Alt-0 Alt-minus", "\x1b\x31\x1b\x30\x1b-", {0x7800, 0x8100, 0x8200}},
    {"Esc Esc", "\x1b\x1b", {0x011B, 0x011B}},
    {"keys around a sequence", "a\x1b[Ab", {0x1E61, 0x4800, 0x3062}},
};

// Sequences with no BIOS key, each followed by 'z' to show nothing of them leaks.
const Case kDropped[] = {
    {"Ctrl-Up (enhanced keyboard only)", "\x1b[1;5Az", {0x2C7A}},
    {"Alt-Up", "\x1b[1;3Az", {0x2C7A}},
    {"F11", "\x1b[23~z", {0x2C7A}},
    {"Meta-F1", "\x1b[11;9~z", {0x2C7A}},
    {"unknown CSI n~", "\x1b[99~z", {0x2C7A}},
    {"bracketed paste marker", "\x1b[200~z", {0x2C7A}},
    {"device attributes reply", "\x1b[?1;2cz", {0x2C7A}},
    {"SGR mouse report", "\x1b[<0;12;5Mz", {0x2C7A}},
    {"focus in", "\x1b[Iz", {0x2C7A}},
    {"OSC colour reply ended by BEL", "\x1b]11;rgb:0000/0000/0000\x07z", {0x2C7A}},
    {"OSC ended by ST", "\x1b]0;title\x1b\\z", {0x2C7A}},
    {"APC string", "\x1b_Gi=1;OK\x1b\\z", {0x2C7A}},
    {"old xterm modified SS3", "\x1bO5Az", {0x2C7A}},
    {"CSI with an unknown final byte", "\x1b[z", {}},
    {"Alt-semicolon", "\x1b;z", {0x2C7A}},
    {"non-Latin-1 character", "\xe2\x82\xacz", {0x2C7A}},
    {"Alt with a non-ASCII character", "\x1b\xc3\xa9z", {0x2C7A}},
    {"overlong parameters", "\x1b[1111111111111111111111111111111111111111111111~z", {0x2C7A}},
    {"a number past 32 bits, 3 when wrapped", "\x1b[4294967299~z", {0x2C7A}},
    {"a modifier past 32 bits, 5 when wrapped", "\x1b[1;4294967301Cz", {0x2C7A}},
};

// A sequence cut off by a control character is dropped, and the control character counts:
// an ESC there begins the next key.
const Case kCutOff[] = {
    {"CSI", "\x1b[1;\x1b[A", {0x4800}},
    {"SS3", "\x1bO\x1b[A", {0x4800}},
    {"SS3 with a modifier", "\x1bO5\x1b[A", {0x4800}},
    {"Linux console F-key", "\x1b[[\x1b[A", {0x4800}},
    {"SS3 by Enter", "\x1bO\r", {0x1C0D}},
    {"Linux console F-key by Ctrl-A", "\x1b[[\x01", {0x1E01}},
};

TEST(KeyDecoder, TerminalSequencesGiveBiosCodes) {
  for (const Case& c : kSequences) EXPECT_EQ(decode(c.bytes), c.keys) << c.what;
}

TEST(KeyDecoder, SequencesWithoutAKeyAreDroppedWhole) {
  for (const Case& c : kDropped) EXPECT_EQ(decode(c.bytes), c.keys) << c.what;
}

TEST(KeyDecoder, CutOffSequencesGiveWayToTheNextKey) {
  for (const Case& c : kCutOff) EXPECT_EQ(decode(c.bytes), c.keys) << c.what;
}

// Bytes from 0x80 on by locale: characters in UTF-8 (those past ASCII have no BIOS code), the
// meta bit elsewhere, and the meta bit as UTF-8 only for a terminal known to send it so
// (xterm's eightBitInput).
TEST(KeyDecoder, NonAsciiIsACharacterInUtf8AndTheMetaBitElsewhere) {
  struct InUtf8 {
    const char* what;
    std::string_view bytes;
    Keys plain, meta;
  };
  const InUtf8 utf8[] = {
      {"o-slash, or meta x", "\xc3\xb8z", {0x2C7A}, {0x2D00, 0x2C7A}},
      {"e-acute, or meta i", "\xc3\xa9", {}, {0x1700}},
      {"C-cedilla, or meta G", "\xc3\x87", {}, {0x2200}},
      {"pasted text keeps its ASCII",
       "caf\xc3\xa9!",
       {0x2E63, 0x1E61, 0x2166, 0x0221},
       {0x2E63, 0x1E61, 0x2166, 0x1700, 0x0221}},
      {"euro sign", "\xe2\x82\xac", {}, {}},
      {"Alt as an Esc prefix", "\x1bx", {0x2D00}, {0x2D00}},
  };
  for (const InUtf8& c : utf8) {
    EXPECT_EQ(decode(c.bytes, true), c.plain) << c.what;
    Keys keys;
    terminal::KeyDecoder meta(true, true);
    meta.feed(c.bytes, keys);
    meta.expire(keys);
    EXPECT_EQ(keys, c.meta) << c.what << " (a terminal that sends the meta bit)";
  }
  const Case latin[] = {
      {"meta x", "\xf8", {0x2D00}},
      {"meta 1", "\xb1", {0x7800}},
      {"meta ! has no BIOS code", "\xa1", {}},
      {"Alt as an Esc prefix", "\x1bx", {0x2D00}},
  };
  for (const Case& c : latin) EXPECT_EQ(decode(c.bytes, false), c.keys) << c.what << " (not UTF-8)";
}

TEST(KeyDecoder, LoneEscWaitsForTheTimeoutAndSplitSequencesJoin) {
  terminal::KeyDecoder d;
  Keys keys;
  d.feed("\x1b", keys);
  EXPECT_TRUE(d.pending());
  EXPECT_TRUE(keys.empty());
  d.feed("[", keys);  // the rest of an arrow key arrives in the next read
  d.feed("A", keys);
  EXPECT_EQ(keys, (Keys{0x4800}));
  EXPECT_FALSE(d.pending());

  keys.clear();
  d.feed("\x1b", keys);
  d.expire(keys);
  d.feed("x", keys);  // after the timeout: Esc, then a plain x
  EXPECT_EQ(keys, (Keys{0x011B, 0x2D78}));

  keys.clear();
  d.feed("\x1b[1;", keys);  // cut off: dropped at the timeout, nothing leaks
  d.expire(keys);
  d.feed("5", keys);
  EXPECT_EQ(keys, (Keys{0x0635}));
}

TEST(KeyDecoder, KeyNamesForTheScreenTest) {
  using pc::keys::key_name;
  EXPECT_EQ(key_name(0x1C0D), "Enter");
  EXPECT_EQ(key_name(0x2D00), "Alt-X");
  EXPECT_EQ(key_name(0x7800), "Alt-1");
  EXPECT_EQ(key_name(0x1071), "'q'");
  EXPECT_EQ(key_name(0x2E03), "Ctrl-C");
  EXPECT_EQ(key_name(0x4400), "F10");
  EXPECT_EQ(key_name(0x1234), "0x1234");
}

}  // namespace
