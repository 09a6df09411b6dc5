// SPDX-License-Identifier: GPL-3.0-or-later
// The whole demo on BIOS key codes taken from the input, one each time it waits for a key,
// under the watch of the menu invariants (tests/support/shell_watch.h). Once the menus are
// defined, each effect in the tree is swapped for a stand-in that only lets a millisecond
// pass: the engine sees a routine run and return, and an input costs microseconds rather
// than the emulation of seconds of sound (the soak plays the real ones). An input byte
// below 0x80 is the key that types that character; 0x80 to 0xEF pick one of the keys the
// menus act on; from 0xF0 on the next two bytes are a raw code.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "pc/bios_keys.h"
#include "program/textwin/menu_tree.h"
#include "support/shell_watch.h"

namespace {

constexpr std::size_t kMaxKeys = 64;

void stand_in() { pc::machine().idle(pc::from_ms(1)); }

void swap_effects() {
  for (const auto& m : textwin::menu_tree().menus)
    for (textwin::MenuItem& item : m->items)
      if (item.routine && item.routine != &shell::farewell_screen) item.routine = stand_in;
}

std::uint16_t next_key(const std::uint8_t*& p, const std::uint8_t* end) {
  namespace k = pc::keys;
  static constexpr std::uint16_t kMenuKeys[] = {
      k::kEnter, k::kDown, k::kUp, k::kLeft, k::kRight, k::kHome, k::kEnd, k::kEsc, k::kAltX,
      0x2F00,    0x1100,   0x1F00, 0x2200,   0x1700,    0x3200,   0x1E00,  // Alt with the bar's letters
  };
  const std::uint8_t b = *p++;
  if (b < 0x80) return pc::keys::ascii_key(b);
  if (b < 0xF0) return kMenuKeys[(b - 0x80) % std::size(kMenuKeys)];
  std::uint16_t code = 0;
  for (int i = 0; i < 2 && p < end; ++i) code = static_cast<std::uint16_t>(code << 8 | *p++);
  return code;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static testing_support::ShellWatch watch;
  const std::uint8_t* p = data;
  const std::uint8_t* const end = data + size;
  std::size_t keys = 0;
  testing_support::WatchedHost host(watch,
                                    [&](const testing_support::MenuState&) -> std::optional<std::uint16_t> {
                                      if (keys == 0) swap_effects();
                                      if (p == end || keys == kMaxKeys) return std::nullopt;
                                      ++keys;
                                      return next_key(p, end);
                                    });
  try {
    testing_support::run_watched(watch, host);
  } catch (const testing_support::InvariantBroken& e) {
    std::fprintf(stderr, "menu invariant broken: %s\n", e.what());
    std::abort();
  }
  return 0;
}
