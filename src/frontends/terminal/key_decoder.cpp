// SPDX-License-Identifier: GPL-3.0-or-later
// Terminal bytes to BIOS key codes: characters, Alt, and the escape sequences of the keys.
#include "frontends/terminal/key_decoder.h"

#include <algorithm>
#include <array>
#include <optional>

#include "pc/bios_keys.h"

namespace terminal {

namespace {

constexpr std::uint8_t kEscByte = 0x1B;
constexpr std::size_t kMaxParams = 32;

void emit(std::vector<std::uint16_t>& keys, std::uint16_t code) {
  if (code != 0) keys.push_back(code);
}

// The parameters of a CSI sequence as numbers; an empty one is 0. A number stops growing
// long past any key's, so that 32 digits cannot overflow it into one.
std::array<int, 2> numbers(const std::string& params) {
  constexpr int kPastEveryKey = 100'000;
  std::array<int, 2> n{0, 0};
  std::size_t i = 0;
  for (char c : params) {
    if (c == ';') {
      if (++i == n.size()) break;
    } else if (c >= '0' && c <= '9' && n[i] < kPastEveryKey) {
      n[i] = n[i] * 10 + (c - '0');
    }
  }
  return n;
}

using pc::keys::Key;

// A key with xterm's modifier parameter, 1 + (shift 1, alt 2, ctrl 4), through the BIOS's
// table; meta, and parameters past every modifier, have no code.
std::uint16_t modified(std::optional<Key> key, int modifier) {
  if (!key || modifier > 8) return 0;
  const int held = std::max(modifier - 1, 0);
  return pc::keys::key_code(*key,
                            {.shift = (held & 1) != 0, .ctrl = (held & 4) != 0, .alt = (held & 2) != 0});
}

std::optional<Key> cursor_key(std::uint8_t final_byte) {
  switch (final_byte) {
    case 'A':
      return Key::up;
    case 'B':
      return Key::down;
    case 'C':
      return Key::right;
    case 'D':
      return Key::left;
    case 'H':
      return Key::home;
    case 'F':
      return Key::end;
    default:
      return std::nullopt;
  }
}

Key function_key(int n) { return static_cast<Key>(static_cast<int>(Key::f1) + n - 1); }

// The keys that send CSI n ~ (VT220 style, as xterm, tmux, rxvt and the Linux console do).
std::optional<Key> tilde_key(int n) {
  switch (n) {
    case 1:
    case 7:
      return Key::home;
    case 2:
      return Key::insert;
    case 3:
      return Key::del;
    case 4:
    case 8:
      return Key::end;
    case 5:
      return Key::page_up;
    case 6:
      return Key::page_down;
    default:
      break;
  }
  if (n >= 11 && n <= 15) return function_key(n - 10);
  if (n >= 17 && n <= 21) return function_key(n - 11);
  if (n == 23 || n == 24) return function_key(n - 12);
  return std::nullopt;
}

std::uint16_t ss3_key(std::uint8_t b) {
  if (const std::optional<Key> k = cursor_key(b)) return pc::keys::key_code(*k);
  if (b >= 'P' && b <= 'S') return pc::keys::key_code(function_key(b - 'P' + 1));
  if (b == 'M') return pc::keys::key_code(Key::enter);  // keypad Enter in application mode
  return 0;
}

}  // namespace

void KeyDecoder::feed(std::string_view bytes, std::vector<std::uint16_t>& keys) {
  for (char c : bytes) byte(static_cast<std::uint8_t>(c), keys);
}

void KeyDecoder::expire(std::vector<std::uint16_t>& keys) {
  if (state_ == State::escape) keys.push_back(pc::keys::key_code(Key::escape));
  state_ = State::ground;
}

void KeyDecoder::start_utf8(std::uint8_t lead, bool alt) {
  utf8_alt_ = alt;
  if ((lead & 0xE0) == 0xC0) {
    utf8_cp_ = lead & 0x1Fu;
    utf8_left_ = 1;
  } else if ((lead & 0xF0) == 0xE0) {
    utf8_cp_ = lead & 0x0Fu;
    utf8_left_ = 2;
  } else if ((lead & 0xF8) == 0xF0) {
    utf8_cp_ = lead & 0x07u;
    utf8_left_ = 3;
  } else {
    state_ = State::ground;  // a stray continuation byte or an invalid lead
    return;
  }
  state_ = State::utf8;
}

void KeyDecoder::ground(std::uint8_t b, std::vector<std::uint16_t>& keys) {
  if (b == kEscByte) {
    state_ = State::escape;
  } else if (b < 0x80) {
    emit(keys, pc::keys::ascii_key(b));
  } else if (utf8_) {
    start_utf8(b, false);
  } else {
    emit(keys, pc::keys::alt_key(b & 0x7F));  // the meta bit
  }
}

void KeyDecoder::byte(std::uint8_t b, std::vector<std::uint16_t>& keys) {
  switch (state_) {
    case State::ground:
      ground(b, keys);
      return;

    case State::escape:
      state_ = State::ground;
      if (b == '[') {
        state_ = State::csi;
        params_.clear();
        csi_dropped_ = false;
      } else if (b == 'O') {
        state_ = State::ss3;
        csi_dropped_ = false;
      } else if (b == ']' || b == '_' || b == '^') {
        // OSC, APC, PM. ESC P and ESC X would open strings too, but from a keyboard they are
        // Alt-Shift-P and Alt-Shift-X.
        state_ = State::string;
      } else if (b == kEscByte) {
        keys.push_back(pc::keys::key_code(Key::escape));
        state_ = State::escape;
      } else if (b >= 0x80) {
        if (utf8_) start_utf8(b, true);  // Alt with a non-ASCII character: no BIOS code
      } else {
        emit(keys, pc::keys::alt_key(b));
      }
      return;

    case State::csi:
      if (b == '[' && params_.empty() && !csi_dropped_) {
        state_ = State::csi_linux;
      } else if (b >= 0x30 && b <= 0x3F) {
        // A private marker (< = > ?) starts replies and mouse reports, not keys.
        if ((b >= '<' && params_.empty()) || params_.size() >= kMaxParams) csi_dropped_ = true;
        params_ += static_cast<char>(b);
      } else if (b >= 0x20 && b <= 0x2F) {
        csi_dropped_ = true;
      } else if (b >= 0x40 && b <= 0x7E) {
        state_ = State::ground;
        if (!csi_dropped_) dispatch_csi(b, keys);
      } else {
        state_ = State::ground;  // cut off by a control character, which counts on its own
        ground(b, keys);
      }
      return;

    case State::csi_linux:  // the Linux console's F1-F5: ESC [ [ A to E
      state_ = State::ground;
      if (b < 0x20)
        ground(b, keys);  // cut off, as a CSI sequence is
      else if (b >= 'A' && b <= 'E')
        emit(keys, pc::keys::key_code(function_key(b - 'A' + 1)));
      return;

    case State::ss3:
      // Old xterms put a modifier before the final byte (ESC O 5 A); such keys are dropped.
      if ((b >= '0' && b <= '9') || b == ';') {
        csi_dropped_ = true;
        return;
      }
      state_ = State::ground;
      if (b < 0x20)
        ground(b, keys);
      else if (!csi_dropped_)
        emit(keys, ss3_key(b));
      return;

    case State::string:  // up to BEL or ESC backslash
      if (b == 0x07) state_ = State::ground;
      if (b == kEscByte) state_ = State::string_escape;
      return;

    case State::string_escape:
      state_ = b == '\\' ? State::ground : State::string;
      return;

    case State::utf8:
      if ((b & 0xC0) != 0x80) {
        state_ = State::ground;
        ground(b, keys);
        return;
      }
      utf8_cp_ = (utf8_cp_ << 6) | (b & 0x3Fu);
      if (--utf8_left_ > 0) return;
      state_ = State::ground;
      if (utf8_meta_ && !utf8_alt_ && utf8_cp_ >= 0x80 && utf8_cp_ <= 0xFF)
        emit(keys, pc::keys::alt_key(static_cast<std::uint8_t>(utf8_cp_ & 0x7F)));
      return;
  }
}

void KeyDecoder::dispatch_csi(std::uint8_t final_byte, std::vector<std::uint16_t>& keys) {
  const std::array<int, 2> n = numbers(params_);
  if (const std::optional<Key> k = cursor_key(final_byte)) {
    // Plain, or "1;m" with a modifier.
    if (n[0] <= 1) emit(keys, modified(k, n[1]));
  } else if (final_byte == '~') {
    emit(keys, modified(tilde_key(n[0]), n[1]));
  } else if (final_byte == 'Z' && params_.empty()) {
    keys.push_back(pc::keys::key_code(Key::tab, {.shift = true}));
  }
}

}  // namespace terminal
