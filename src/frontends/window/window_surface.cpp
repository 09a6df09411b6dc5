// SPDX-License-Identifier: GPL-3.0-or-later
#include "frontends/window/window_surface.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "frontends/window/sdl_video_api.h"
#include "vga/blink.h"
#include "vga/rasterizer.h"

namespace window {

namespace {

// The character rows [first, end) that change with the VGA's blink counter: those of a
// visible cursor and of characters with the blink bit; empty when nothing blinks.
struct Rows {
  int first = pc::TextScreen::kRows;
  int end = 0;
  bool empty() const { return first >= end; }
  void add(int row) {
    first = std::min(first, row);
    end = std::max(end, row + 1);
  }
};

Rows blinking_rows(const pc::TextScreen& screen) {
  Rows rows;
  if (screen.cursor_visible()) rows.add(screen.cursor_row());
  for (int row = 0; row < pc::TextScreen::kRows; ++row)
    for (int col = 0; col < pc::TextScreen::kCols; ++col)
      if (screen.at(row, col).attr & 0x80) {
        rows.add(row);
        break;
      }
  return rows;
}

}  // namespace

void WindowSurface::handle(const SDL_Event& event, pc::Machine& machine) {
  switch (event.type) {
    case SDL_QUIT:
      close_requested_ = true;
      return;
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
          event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
        display_.damage();
        damaged_ = true;
      }
      return;
    case SDL_KEYDOWN:
      if (is_fullscreen_toggle(event)) {
        if (event.key.repeat == 0) display_.toggle_fullscreen();
        return;
      }
      break;
    case SDL_TEXTINPUT:
      break;
    default:
      return;
  }
  keys_.translate(event, codes_);
  for (std::uint16_t code : codes_) machine.press_key(code);
  codes_.clear();
}

void WindowSurface::wait_input(int timeout_ms) {
  // Waiting without taking the event leaves it in the queue, which the wait has filled.
  sdl_video().wait_event_timeout(nullptr, timeout_ms);
  last_pump_ = Clock::now();
}

void WindowSurface::take_input(pc::Machine& machine) {
  if (Clock::now() - last_pump_ >= kEventInterval) {
    sdl_video().pump_events();
    last_pump_ = Clock::now();
  }
  SDL_Event event;
  while (sdl_video().peep_events(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0)
    handle(event, machine);
}

bool WindowSurface::stale(const pc::Machine& machine) const {
  return damaged_ || machine.screen().version() != shown_version_ || machine.now() >= next_turn_;
}

void WindowSurface::present(pc::Machine& machine) {
  const pc::VTime now = machine.now();
  const pc::TextScreen& screen = machine.screen();
  const std::uint64_t key = screen.version() << Display::kPhaseBits |
                            std::uint64_t{vga::text_blink_shown(now)} << 1 |
                            std::uint64_t{vga::cursor_blink_shown(now)};
  const Rows blinking = blinking_rows(screen);
  // A blink turn of the screen shown changes only the rows that blink.
  const bool turn = !damaged_ && screen.version() == shown_version_;
  const bool kept =
      turn ? display_.show_kept(key, blinking.first * vga::kCellHeight, blinking.end * vga::kCellHeight)
           : display_.show_kept(key);
  if (!kept) {
    vga::rasterize(screen, now, frame_);
    display_.show(frame_, key);
  }
  shown_version_ = screen.version();
  next_turn_ = blinking.empty() ? kNever : vga::next_blink_change(now);
  damaged_ = false;
}

int WindowSurface::longest_wait_ms(const pc::Machine& machine, int most_ms) const {
  const double turn_ms = pc::to_ms(next_turn_ - std::min(next_turn_, machine.now()));
  return static_cast<int>(std::clamp(std::ceil(turn_ms), 1.0, static_cast<double>(most_ms)));
}

}  // namespace window
