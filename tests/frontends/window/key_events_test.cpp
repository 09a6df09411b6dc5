// SPDX-License-Identifier: GPL-3.0-or-later
// SDL's key and text events, as a US keyboard under X11 sends them, become the BIOS codes the
// terminal's byte sequences give for the same keys.
#include "frontends/window/key_events.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using Codes = std::vector<std::uint16_t>;

SDL_Event key_down(SDL_Keycode sym, Uint16 mod = KMOD_NONE) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.keysym.sym = sym;
  e.key.keysym.mod = mod;
  return e;
}

SDL_Event text(const char* typed) {
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  std::strncpy(e.text.text, typed, sizeof e.text.text - 1);
  return e;
}

Codes translate(const std::vector<SDL_Event>& events) {
  window::KeyEvents keys;
  Codes codes;
  for (const SDL_Event& e : events) keys.translate(e, codes);
  return codes;
}

struct Case {
  const char* what;
  std::vector<SDL_Event> events;
  Codes codes;
};

const Case kCases[] = {
    {"Enter, keypad Enter", {key_down(SDLK_RETURN), key_down(SDLK_KP_ENTER)}, {0x1C0D, 0x1C0D}},
    {"Esc", {key_down(SDLK_ESCAPE)}, {0x011B}},
    {"arrows",
     {key_down(SDLK_UP), key_down(SDLK_DOWN), key_down(SDLK_LEFT), key_down(SDLK_RIGHT)},
     {0x4800, 0x5000, 0x4B00, 0x4D00}},
    {"Home End PgUp PgDn Ins Del",
     {key_down(SDLK_HOME), key_down(SDLK_END), key_down(SDLK_PAGEUP), key_down(SDLK_PAGEDOWN),
      key_down(SDLK_INSERT), key_down(SDLK_DELETE)},
     {0x4700, 0x4F00, 0x4900, 0x5100, 0x5200, 0x5300}},
    {"F1 F10, F11 has no code",
     {key_down(SDLK_F1), key_down(SDLK_F10), key_down(SDLK_F11)},
     {0x3B00, 0x4400}},
    {"Shift-F1 Ctrl-F2 Alt-F3",
     {key_down(SDLK_F1, KMOD_LSHIFT), key_down(SDLK_F2, KMOD_RCTRL), key_down(SDLK_F3, KMOD_LALT)},
     {0x5400, 0x5F00, 0x6A00}},
    {"Ctrl-Left, Shift-Up is Up",
     {key_down(SDLK_LEFT, KMOD_LCTRL), key_down(SDLK_UP, KMOD_LSHIFT)},
     {0x7300, 0x4800}},
    {"a letter: its text", {key_down(SDLK_q), text("q")}, {0x1071}},
    {"Shift and a letter",
     {key_down(SDLK_LSHIFT, KMOD_LSHIFT), key_down(SDLK_q, KMOD_LSHIFT), text("Q")},
     {0x1051}},
    {"space and punctuation",
     {key_down(SDLK_SPACE), text(" "), key_down(SDLK_1, KMOD_LSHIFT), text("!")},
     {0x3920, 0x0221}},
    {"Alt-X, its text left out",
     {key_down(SDLK_LALT, KMOD_LALT), key_down(SDLK_x, KMOD_LALT), text("x"), key_down(SDLK_v), text("v")},
     {0x2D00, 0x2F76}},
    {"Alt-1", {key_down(SDLK_1, KMOD_RALT), text("1")}, {0x7800}},
    {"Ctrl-A Ctrl-Z", {key_down(SDLK_a, KMOD_LCTRL), key_down(SDLK_z, KMOD_LCTRL)}, {0x1E01, 0x2C1A}},
    {"keypad without Num Lock moves", {key_down(SDLK_KP_8), key_down(SDLK_KP_3)}, {0x4800, 0x5100}},
    {"keypad with Num Lock types", {key_down(SDLK_KP_8, KMOD_NUM), text("8")}, {0x0938}},
    {"text of two characters", {text("ab")}, {0x1E61, 0x3062}},
    {"a character no US key types",
     {key_down(SDLK_e), text("\xc3\xa9"), key_down(SDLK_z), text("z")},
     {0x2C7A}},
};

TEST(KeyEvents, KeysAndTextGiveBiosCodes) {
  for (const Case& c : kCases) EXPECT_EQ(translate(c.events), c.codes) << c.what;
}

TEST(KeyEvents, AltEnterTogglesFullScreen) {
  EXPECT_TRUE(window::is_fullscreen_toggle(key_down(SDLK_RETURN, KMOD_LALT)));
  EXPECT_TRUE(window::is_fullscreen_toggle(key_down(SDLK_KP_ENTER, KMOD_RALT)));
  EXPECT_FALSE(window::is_fullscreen_toggle(key_down(SDLK_RETURN)));
  EXPECT_FALSE(window::is_fullscreen_toggle(key_down(SDLK_x, KMOD_LALT)));
}

}  // namespace
