// SPDX-License-Identifier: GPL-3.0-or-later
// The host of a run that reads no keys: rendering and playing.
#pragma once
#include <functional>
#include <utility>

#include "pc/machine.h"

namespace session {

// The host of a run that reads no keys (rendering, playing): every sync calls `on_sync`,
// the place to pace the run or to stop it.
class KeylessHost final : public pc::Host {
 public:
  explicit KeylessHost(std::function<void()> on_sync) : on_sync_(std::move(on_sync)) {}
  void sync(pc::Machine&) override { on_sync_(); }
  void wait_for_key(pc::Machine&) override { throw pc::NoInput{}; }

 private:
  std::function<void()> on_sync_;
};

}  // namespace session
