// SPDX-License-Identifier: GPL-3.0-or-later
// The live loop's rules: input, frames, pacing, rest and catch-up, closing, stop.
#include "desktop/live_loop.h"

#include "desktop/signals.h"
#include "pc/bios_keys.h"

namespace desktop {

void LiveLoop::take_input(pc::Machine& machine) {
  surface_.take_input(machine);
  if (surface_.closing() && !close_pressed_) {
    machine.press_key(pc::keys::kAltX);
    close_pressed_ = true;
  }
}

void LiveLoop::present(pc::Machine& machine) {
  surface_.present(machine);
  last_frame_ = Clock::now();
}

void LiveLoop::sync(pc::Machine& machine) {
  throw_if_stopped();
  // Making up a sleep at rest: the card is ahead, and the keys wait for the time it plays.
  if (catching_up_) return;
  take_input(machine);
  if (surface_.stale(machine) && Clock::now() - last_frame_ >= kFrameInterval) present(machine);
  pace(machine);
  throw_if_stopped();
}

void LiveLoop::pace(pc::Machine& machine) {
  if (sound_) {
    by_card_ = sound_->pace(machine);
    if (sound_->live_notice() != notice_) surface_.show_notice(notice_ = sound_->live_notice());
    if (by_card_) return;
  }
  // Sleep on the input, so that keys typed meanwhile are taken as they come.
  for (int ms; (ms = lead_.wait_ms(machine.now())) > 0;) {
    surface_.wait_input(ms);
    take_input(machine);
    throw_if_stopped();
  }
}

void LiveLoop::wait_for_key(pc::Machine& machine) {
  throw_if_stopped();
  if (surface_.stale(machine)) present(machine);
  // An Alt-X the full keyboard buffer had no room for, pressed again now that it is empty.
  if (surface_.closing()) {
    machine.press_key(pc::keys::kAltX);
    return;
  }
  if (by_card_) {
    if (sound_->rest()) return sleep_at_rest(machine);
    // The card holds virtual time to what is heard: the syncs on the way take the keys, and
    // the queue stays as full as while an effect plays.
    const pc::VTime end = machine.now() + pc::from_ms(kKeyWaitMs);
    while (machine.now() < end && !machine.keyboard().has_key()) machine.idle(kIdleStep);
    return;
  }
  // Virtual time follows the host clock while the program waits; the syncs on the way take
  // the input that came.
  const Clock::time_point start = Clock::now();
  surface_.wait_input(surface_.longest_wait_ms(machine, kKeyWaitMs));
  machine.idle(pc::from_ns(static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count())));
  take_input(machine);
  throw_if_stopped();
}

void LiveLoop::sleep_at_rest(pc::Machine& machine) {
  surface_.wait_input(surface_.longest_wait_ms(machine, kRestWaitMs));
  {
    // The syncs of the catch-up leave the keys and the pacing alone: the keys go over where
    // the card will play them, as when it is paced.
    struct CatchingUp {
      bool& on;
      explicit CatchingUp(bool& flag) : on(flag) { on = true; }
      ~CatchingUp() { on = false; }
    } catching_up(catching_up_);
    machine.idle(sound_->behind());
  }
  take_input(machine);
  if (machine.keyboard().has_key()) sound_->wake();
  throw_if_stopped();
}

}  // namespace desktop
