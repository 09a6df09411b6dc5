#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "pc/machine.h"

namespace testing_support {

// Thrown when the demo waits for a key after the script has handed out all of its keys.
struct KeysExhausted {};

// A host that hands one scripted key to the keyboard each time the BIOS waits for one, and
// can look at the machine just before each key is handed over.
class ScriptedKeys final : public pc::Host {
 public:
  explicit ScriptedKeys(std::vector<std::uint16_t> keys) : keys_(std::move(keys)) {}

  void sync(pc::Machine&) override {}
  void wait_for_key(pc::Machine& machine) override {
    if (before_key) before_key(next_);
    if (next_ == keys_.size()) throw KeysExhausted{};
    machine.press_key(keys_[next_++]);
  }

  std::size_t handed() const { return next_; }
  // Called with the index of the key about to be handed over (== size at the end).
  std::function<void(std::size_t)> before_key;

 private:
  std::vector<std::uint16_t> keys_;
  std::size_t next_ = 0;
};

}  // namespace testing_support
