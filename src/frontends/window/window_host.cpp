// SPDX-License-Identifier: GPL-3.0-or-later
#include "frontends/window/window_host.h"

#include <SDL.h>

#include <algorithm>

#include "desktop/signals.h"
#include "frontends/window/sdl_video_api.h"
#include "pc/bios_keys.h"
#include "vga/blink.h"
#include "vga/rasterizer.h"

namespace window {

namespace {

using Ms = std::chrono::duration<double, std::milli>;

int ceil_ms(WindowHost::Clock::duration d) {
  return static_cast<int>(std::max<std::int64_t>(0, std::chrono::ceil<std::chrono::milliseconds>(d).count()));
}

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

void WindowHost::handle(const SDL_Event& event, pc::Machine& machine) {
  switch (event.type) {
    case SDL_QUIT:
      if (!close_requested_) machine.press_key(pc::keys::kAltX);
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

void WindowHost::take_events(pc::Machine& machine) {
  SDL_Event event;
  while (sdl_video().peep_events(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0)
    handle(event, machine);
}

void WindowHost::wait_events(pc::Machine& machine, int timeout_ms) {
  // Waiting without taking the event leaves it in the queue, which the wait has filled.
  sdl_video().wait_event_timeout(nullptr, timeout_ms);
  last_pump_ = Clock::now();
  take_events(machine);
}

bool WindowHost::stale(const pc::Machine& machine) const {
  return damaged_ || machine.screen().version() != shown_version_ || machine.now() >= next_turn_;
}

void WindowHost::present(pc::Machine& machine) {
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
  ++frames_shown_;
  last_frame_ = Clock::now();
}

void WindowHost::sync(pc::Machine& machine) {
  desktop::throw_if_stopped();
  // Making up a sleep at rest: the card is ahead, and the keys wait for the time it plays.
  if (catching_up_) return;
  // Asking the display for its events costs a system call or two; a few milliseconds
  // between looks are nothing to a typist.
  if (Clock::now() - last_pump_ >= kEventInterval) {
    sdl_video().pump_events();
    last_pump_ = Clock::now();
  }
  take_events(machine);
  if (stale(machine) && Clock::now() - last_frame_ >= kFrameInterval) present(machine);
  if (hook_)
    hook_(machine);
  else
    pace(machine);
  desktop::throw_if_stopped();
}

void WindowHost::pace(pc::Machine& machine) {
  // Sleep on the window, so keys typed meanwhile are taken as they come.
  for (int ms; (ms = lead_.wait_ms(machine.now())) > 0;) {
    wait_events(machine, ms);
    desktop::throw_if_stopped();
  }
}

void WindowHost::wait_for_key(pc::Machine& machine) {
  desktop::throw_if_stopped();
  if (stale(machine)) present(machine);
  // An Alt-X the full keyboard buffer had no room for, pressed again now that it is empty.
  if (close_requested_) {
    machine.press_key(pc::keys::kAltX);
    return;
  }
  if (hook_) {
    if (rest_ && rest_.rest(machine)) return sleep_at_rest(machine);
    // The hook holds virtual time to what is heard, the sound card's clock: the syncs on the
    // way take the events, and the queue stays as full as while an effect plays.
    const pc::VTime end = machine.now() + pc::from_ms(static_cast<std::uint64_t>(kKeyWait.count()));
    while (machine.now() < end && !machine.keyboard().has_key() && !close_requested_) machine.idle(kIdleStep);
    return;
  }
  const Clock::time_point start = Clock::now();
  sdl_video().wait_event_timeout(nullptr, turn_wait_ms(machine, ceil_ms(kKeyWait)));
  last_pump_ = Clock::now();
  // Virtual time follows the host clock while the program waits; the syncs on the way take
  // the events that came.
  machine.idle(pc::from_ns(static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(last_pump_ - start).count())));
  take_events(machine);
  desktop::throw_if_stopped();
}

int WindowHost::turn_wait_ms(const pc::Machine& machine, int most_ms) const {
  // A wait ends early for the cursor's next turn, so that it blinks on time.
  const auto turn = Ms(pc::to_ms(next_turn_ - std::min(next_turn_, machine.now())));
  return std::clamp(ceil_ms(std::chrono::duration_cast<Clock::duration>(turn)), 1, most_ms);
}

void WindowHost::sleep_at_rest(pc::Machine& machine) {
  sdl_video().wait_event_timeout(nullptr, turn_wait_ms(machine, kRestWaitMs));
  last_pump_ = Clock::now();
  desktop::make_up_rest(machine, rest_, catching_up_);
  take_events(machine);
  if (machine.keyboard().has_key() || close_requested_) rest_.wake();
  desktop::throw_if_stopped();
}

}  // namespace window
