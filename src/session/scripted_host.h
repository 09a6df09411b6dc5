// SPDX-License-Identifier: GPL-3.0-or-later
// The host of a headless run: keys from a list, time unpaced.
#pragma once
#include <cstddef>
#include <functional>
#include <stdexcept>
#include <vector>

#include "pc/machine.h"
#include "session/key_script.h"

namespace session {

// The key list ran out while the program waits for a key.
struct KeysExhausted : std::runtime_error {
  KeysExhausted() : std::runtime_error("the key list ran out while the program waits for a key") {}
};

// The machine's host with no terminal: keys come from a list, virtual time runs unpaced.
class ScriptedHost final : public pc::Host {
 public:
  // Called at every sync, after timed keys are handed over: the place to take the sound.
  using SyncHook = std::function<void(pc::Machine&)>;

  // The first timed key counts its delay from `start`.
  explicit ScriptedHost(std::vector<ScriptKey> keys, SyncHook hook = {}, pc::VTime start = 0)
      : keys_(std::move(keys)), hook_(std::move(hook)), last_(start) {}

  void sync(pc::Machine& machine) override;
  // Hands the next key over: an untimed one at once, a timed one when its time comes. Throws
  // KeysExhausted when the list is done.
  void wait_for_key(pc::Machine& machine) override;

  std::size_t keys_left() const { return keys_.size() - next_; }

 private:
  void hand_over_due(pc::Machine& machine);

  std::vector<ScriptKey> keys_;
  SyncHook hook_;
  std::size_t next_ = 0;
  pc::VTime last_;  // when the last key was handed over (a timed key: its due time)
};

}  // namespace session
