// SPDX-License-Identifier: GPL-3.0-or-later
// Terminal input bytes to BIOS key codes.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace terminal {

// Turns the bytes a terminal sends into BIOS key codes: ASCII and control characters, Alt
// as an ESC prefix or as the meta bit, and the cursor, editing and function keys as xterm,
// tmux, rxvt and the Linux console encode them. Sequences it does not know (mouse reports,
// terminal replies, strings) are dropped whole. An ESC with nothing after it stays pending
// until more bytes come or the caller says the escape timeout ran out.
class KeyDecoder {
 public:
  // How long a lone ESC waits for the rest of a sequence before it counts as the Esc key.
  static constexpr int kEscapeTimeoutMs = 40;

  // In a UTF-8 locale bytes from 0x80 on are UTF-8, and a character the BIOS has no code for
  // (anything past ASCII: 'é', 'ø', '€') is ignored. Elsewhere they are the meta bit: Alt.
  // `utf8_meta` is for a terminal known to send Alt as the meta bit in UTF-8 (xterm's
  // eightBitInput): there U+0080-U+00FF are Alt with the character less 0x80.
  explicit KeyDecoder(bool utf8 = true, bool utf8_meta = false) : utf8_(utf8), utf8_meta_(utf8_meta) {}

  void feed(std::string_view bytes, std::vector<std::uint16_t>& keys);
  // No byte came within the escape timeout: a lone ESC is the Esc key, a cut-off sequence
  // is dropped.
  void expire(std::vector<std::uint16_t>& keys);
  bool pending() const { return state_ != State::ground; }

 private:
  enum class State : std::uint8_t { ground, escape, csi, csi_linux, ss3, string, string_escape, utf8 };

  void byte(std::uint8_t b, std::vector<std::uint16_t>& keys);
  void ground(std::uint8_t b, std::vector<std::uint16_t>& keys);
  void dispatch_csi(std::uint8_t final_byte, std::vector<std::uint16_t>& keys);
  void start_utf8(std::uint8_t lead, bool alt);

  bool utf8_;
  bool utf8_meta_;
  State state_ = State::ground;
  std::string params_;
  bool csi_dropped_ = false;  // private or intermediate bytes, or too long: drop at the end
  char32_t utf8_cp_ = 0;
  int utf8_left_ = 0;
  bool utf8_alt_ = false;  // the character came after an ESC
};

}  // namespace terminal
