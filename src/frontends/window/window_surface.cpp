// SPDX-License-Identifier: GPL-3.0-or-later
// The window's surface under the live loop: its events, redraws of what changed, closing.
#include "frontends/window/window_surface.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "frontends/window/sdl_video_api.h"
#include "vga/blink.h"
#include "vga/rasterizer.h"

namespace window {

namespace {

// The cell the cursor's underline is drawn in, if any.
struct CursorCell {
  int row = -1, col = -1;
  friend bool operator==(const CursorCell&, const CursorCell&) = default;
};

CursorCell cursor_drawn(const pc::TextScreen& screen, bool phase_shown) {
  if (!phase_shown || !screen.cursor_visible() ||
      !pc::TextScreen::inside(screen.cursor_row(), screen.cursor_col()))
    return {};
  return {screen.cursor_row(), screen.cursor_col()};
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
  const bool text_phase = vga::text_blink_shown(now);
  const CursorCell cursor = cursor_drawn(screen, vga::cursor_blink_shown(now));
  bool blinks = screen.cursor_visible();
  if (!drawn_ || damaged_) {
    vga::rasterize(screen, now, frame_);
    display_.show(frame_);
    for (int row = 0; row < pc::TextScreen::kRows; ++row)
      for (int col = 0; col < pc::TextScreen::kCols; ++col) blinks |= (screen.at(row, col).attr & 0x80) != 0;
  } else {
    // Only the cells that differ from the frame shown are drawn again: those that changed, the
    // blinking ones when the text's phase turned, and those the cursor left and went to.
    const CursorCell shown_cursor = cursor_drawn(shown_, cursor_phase_shown_);
    changed_.clear();
    for (int row = 0; row < pc::TextScreen::kRows; ++row) {
      int first = pc::TextScreen::kCols, end = 0;
      for (int col = 0; col < pc::TextScreen::kCols; ++col) {
        const pc::Cell cell = screen.at(row, col);
        const bool blinking = (cell.attr & 0x80) != 0;
        blinks |= blinking;
        const CursorCell here{row, col};
        if (cell != shown_.at(row, col) || (blinking && text_phase != text_phase_shown_) ||
            (cursor != shown_cursor && (here == cursor || here == shown_cursor))) {
          first = std::min(first, col);
          end = col + 1;
        }
      }
      if (first < end) changed_.push_back(vga::rasterize_cells(screen, now, row, first, end, frame_));
    }
    if (!changed_.empty()) display_.show_changes(frame_, changed_);
  }
  shown_ = screen;
  text_phase_shown_ = text_phase;
  cursor_phase_shown_ = vga::cursor_blink_shown(now);
  shown_version_ = screen.version();
  next_turn_ = blinks ? vga::next_blink_change(now) : kNever;
  drawn_ = true;
  damaged_ = false;
}

int WindowSurface::longest_wait_ms(const pc::Machine& machine, int most_ms) const {
  const double turn_ms = pc::to_ms(next_turn_ - std::min(next_turn_, machine.now()));
  return static_cast<int>(std::clamp(std::ceil(turn_ms), 1.0, static_cast<double>(most_ms)));
}

}  // namespace window
