// SPDX-License-Identifier: GPL-3.0-or-later
// The headless run's host: keys from the list, at their times.
#include "session/scripted_host.h"

namespace session {

void ScriptedHost::hand_over_due(pc::Machine& machine) {
  while (next_ < keys_.size() && keys_[next_].timed && last_ + keys_[next_].delay <= machine.now()) {
    last_ += keys_[next_].delay;
    machine.press_key(keys_[next_++].code);
  }
}

void ScriptedHost::sync(pc::Machine& machine) {
  hand_over_due(machine);
  if (hook_) hook_(machine);
}

void ScriptedHost::wait_for_key(pc::Machine& machine) {
  if (next_ == keys_.size()) throw KeysExhausted{};
  const ScriptKey& key = keys_[next_];
  if (!key.timed) {
    last_ = machine.now();
    ++next_;
    machine.press_key(key.code);
    return;
  }
  machine.idle_until(last_ + key.delay);
  hand_over_due(machine);
}

}  // namespace session
