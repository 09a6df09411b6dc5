// SPDX-License-Identifier: GPL-3.0-or-later
// A test fixture: a fresh machine bound, every event traced.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "pc/machine.h"
#include "pc/platform.h"
#include "pc/trace.h"

namespace testing_support {

// A fresh emulated PC bound to the platform interface, with every event traced.
class MachineTest : public ::testing::Test {
 protected:
  explicit MachineTest(const pc::CpuPreset& cpu = pc::default_cpu()) : machine_(cpu), bind_(machine_) {
    machine_.set_trace(&log_);
  }

  struct PortWrite {
    std::uint16_t port;
    std::uint8_t value;
    friend bool operator==(const PortWrite&, const PortWrite&) = default;
  };

  // Port writes recorded since `from` (an index into the log).
  std::vector<PortWrite> writes(std::size_t from = 0) const {
    std::vector<PortWrite> result;
    for (std::size_t i = from; i < log_.events.size(); ++i) {
      const pc::TraceEvent& e = log_.events[i];
      if (e.type == pc::TraceEvent::Type::out) result.push_back({e.port, static_cast<std::uint8_t>(e.value)});
    }
    return result;
  }
  std::size_t count(pc::TraceEvent::Type type, std::uint16_t port, std::size_t from = 0) const {
    std::size_t n = 0;
    for (std::size_t i = from; i < log_.events.size(); ++i)
      if (log_.events[i].type == type && log_.events[i].port == port) ++n;
    return n;
  }

  pc::Machine machine_;
  pc::Bind bind_;
  pc::TraceLog log_;
};

}  // namespace testing_support
