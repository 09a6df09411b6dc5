#pragma once
#include <functional>
#include <utility>

#include "pc/machine.h"

namespace app {

// The host of a run that reads no keys (rendering, playing): every sync calls `on_sync`,
// which drains the speaker.
class SyncHost final : public pc::Host {
 public:
  explicit SyncHost(std::function<void()> on_sync) : on_sync_(std::move(on_sync)) {}
  void sync(pc::Machine&) override { on_sync_(); }
  void wait_for_key(pc::Machine&) override { throw pc::NoInput{}; }

 private:
  std::function<void()> on_sync_;
};

}  // namespace app
