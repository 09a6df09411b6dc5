// SPDX-License-Identifier: GPL-3.0-or-later
// SDL's key and text events to BIOS key codes of a US keyboard.
#include "frontends/window/key_events.h"

#include <SDL.h>

#include <optional>

#include "pc/bios_keys.h"

namespace window {

namespace {

using pc::keys::Key;

std::optional<Key> named_key(SDL_Keycode sym, bool num_lock) {
  switch (sym) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return Key::enter;
    case SDLK_ESCAPE:
      return Key::escape;
    case SDLK_BACKSPACE:
      return Key::backspace;
    case SDLK_TAB:
      return Key::tab;
    case SDLK_UP:
      return Key::up;
    case SDLK_DOWN:
      return Key::down;
    case SDLK_LEFT:
      return Key::left;
    case SDLK_RIGHT:
      return Key::right;
    case SDLK_HOME:
      return Key::home;
    case SDLK_END:
      return Key::end;
    case SDLK_PAGEUP:
      return Key::page_up;
    case SDLK_PAGEDOWN:
      return Key::page_down;
    case SDLK_INSERT:
      return Key::insert;
    case SDLK_DELETE:
      return Key::del;
    default:
      break;
  }
  if (sym >= SDLK_F1 && sym <= SDLK_F12) return static_cast<Key>(static_cast<int>(Key::f1) + (sym - SDLK_F1));
  if (num_lock) return std::nullopt;  // the keypad types its digits as text
  switch (sym) {
    case SDLK_KP_8:
      return Key::up;
    case SDLK_KP_2:
      return Key::down;
    case SDLK_KP_4:
      return Key::left;
    case SDLK_KP_6:
      return Key::right;
    case SDLK_KP_7:
      return Key::home;
    case SDLK_KP_1:
      return Key::end;
    case SDLK_KP_9:
      return Key::page_up;
    case SDLK_KP_3:
      return Key::page_down;
    case SDLK_KP_0:
      return Key::insert;
    case SDLK_KP_PERIOD:
      return Key::del;
    default:
      return std::nullopt;
  }
}

// The code of a key pressed with Alt or Ctrl, which types no text the program should see.
std::uint16_t held_key(SDL_Keycode sym, const pc::keys::Modifiers& held) {
  if (sym < 0x20 || sym >= 0x7F) return 0;
  const auto ch = static_cast<std::uint8_t>(sym);
  if (held.alt) return pc::keys::alt_key(ch);
  if (ch >= 'a' && ch <= 'z') return pc::keys::ascii_key(static_cast<std::uint8_t>(ch - 'a' + 1));
  return 0;
}

}  // namespace

bool is_fullscreen_toggle(const SDL_Event& event) {
  return event.type == SDL_KEYDOWN &&
         (event.key.keysym.sym == SDLK_RETURN || event.key.keysym.sym == SDLK_KP_ENTER) &&
         (event.key.keysym.mod & KMOD_ALT) != 0;
}

void KeyEvents::translate(const SDL_Event& event, std::vector<std::uint16_t>& codes) {
  if (event.type == SDL_KEYDOWN) {
    const SDL_Keysym& k = event.key.keysym;
    const pc::keys::Modifiers held{
        .shift = (k.mod & KMOD_SHIFT) != 0, .ctrl = (k.mod & KMOD_CTRL) != 0, .alt = (k.mod & KMOD_ALT) != 0};
    std::uint16_t code = 0;
    if (const std::optional<Key> key = named_key(k.sym, (k.mod & KMOD_NUM) != 0)) {
      code = pc::keys::key_code(*key, held);
      text_taken_ = true;
    } else if (held.alt || held.ctrl) {
      code = held_key(k.sym, held);
      text_taken_ = true;
    } else {
      text_taken_ = false;
    }
    if (code != 0) codes.push_back(code);
  } else if (event.type == SDL_TEXTINPUT) {
    if (text_taken_) {
      text_taken_ = false;
      return;
    }
    // Only ASCII has keys on the BIOS's US keyboard.
    for (const char* c = event.text.text; *c; ++c)
      if (const auto b = static_cast<std::uint8_t>(*c); b >= 0x20 && b < 0x7F)
        codes.push_back(pc::keys::ascii_key(b));
  }
}

}  // namespace window
