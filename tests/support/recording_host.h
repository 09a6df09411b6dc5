// SPDX-License-Identifier: GPL-3.0-or-later
// The headless host with a look at the machine at each wait for a key.
#pragma once
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "pc/machine.h"
#include "session/key_script.h"
#include "session/scripted_host.h"

namespace testing_support {

// The headless driver, with a look at the machine each time the program waits for a key:
// `on_wait(machine, i)` runs as the i-th wait begins, before its key is handed over (or
// session::KeysExhausted is thrown).
class RecordingHost final : public pc::Host {
 public:
  explicit RecordingHost(std::vector<session::ScriptKey> keys) : inner_(std::move(keys)) {}

  void sync(pc::Machine& machine) override { inner_.sync(machine); }
  void wait_for_key(pc::Machine& machine) override {
    if (on_wait) on_wait(machine, waits_);
    ++waits_;
    inner_.wait_for_key(machine);
  }

  std::size_t waits() const { return waits_; }
  std::size_t keys_left() const { return inner_.keys_left(); }
  std::function<void(pc::Machine&, std::size_t)> on_wait;

 private:
  session::ScriptedHost inner_;
  std::size_t waits_ = 0;
};

// Untimed keys from BIOS codes.
inline std::vector<session::ScriptKey> keys_of(std::initializer_list<std::uint16_t> codes) {
  std::vector<session::ScriptKey> keys;
  for (std::uint16_t c : codes) keys.push_back({c});
  return keys;
}

}  // namespace testing_support
