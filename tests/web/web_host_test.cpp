#include "frontends/web/web_host.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "pc/bios_keys.h"

namespace {

// A page whose worklet takes 48 samples a millisecond of its clock, which only sleeping
// moves on, while it has any; a dry ring plays silence that does not count. `stall_*` holds
// the worklet still, as a busy audio thread would.
class FakePage final : public web::Page {
 public:
  void write_samples(std::span<const float> samples) override {
    written += samples.size();
    max_ahead = std::max(max_ahead, written - samples_played());
  }
  std::uint64_t samples_played() override {
    if (clock_ms < stall_from_ms || clock_ms >= stall_until_ms)
      played_ = std::min(written, played_ + static_cast<std::uint64_t>((clock_ms - taken_at_ms_) * 48));
    taken_at_ms_ = clock_ms;
    return played_;
  }
  void sleep_ms(int ms) override {
    clock_ms += ms;
    ++sleeps;
  }
  double now_ms() override { return clock_ms; }

  double clock_ms = 0;
  double stall_from_ms = 0, stall_until_ms = 0;
  std::uint64_t written = 0;
  std::uint64_t max_ahead = 0;
  int sleeps = 0;

 private:
  std::uint64_t played_ = 0;
  double taken_at_ms_ = 0;
};

// What a sync may add beyond the lead: one sync interval of samples.
constexpr std::uint64_t kSyncSamples = pc::Machine::kDefaultSyncInterval / pc::kUnitsPerSample48k + 1;

TEST(WebHost, HoldsVirtualTimeToWhatIsPlayed) {
  pc::Machine machine;
  FakePage page;
  web::WebHost host(machine, page);
  machine.set_host(&host);
  machine.idle(pc::from_ms(2000));
  host.finish();
  EXPECT_EQ(page.written, 96'000u);
  EXPECT_LE(page.max_ahead, web::WebHost::kLeadSamples + kSyncSamples);
  // Two seconds of sound take two seconds to play, less the lead kept queued at the end.
  EXPECT_GE(page.clock_ms, 2000.0 - 20 - 5);
  EXPECT_LE(page.clock_ms, 2000.0);
}

TEST(WebHost, AStalledWorkletHoldsTheProgramBack) {
  pc::Machine machine;
  FakePage page;
  page.stall_from_ms = 300;
  page.stall_until_ms = 700;
  web::WebHost host(machine, page);
  machine.set_host(&host);
  machine.idle(pc::from_ms(1000));
  EXPECT_LE(page.max_ahead, web::WebHost::kLeadSamples + kSyncSamples);
  // The 400 ms the worklet stood still are added to the run, not skipped or made up.
  EXPECT_GE(page.clock_ms, 1400.0 - 20 - 5);
  EXPECT_LE(page.clock_ms, 1400.0);
}

TEST(WebHost, KeysReachTheMachineAtTheNextSync) {
  pc::Machine machine;
  FakePage page;
  web::WebHost host(machine, page);
  machine.set_host(&host);
  host.press(pc::keys::kEnter);
  host.press(pc::keys::kAltX);
  EXPECT_FALSE(machine.keyboard().has_key());
  machine.idle(pc::Machine::kDefaultSyncInterval);
  ASSERT_EQ(machine.keyboard().buffered(), 2u);
  EXPECT_EQ(machine.keyboard().pop(), pc::keys::kEnter);
  EXPECT_EQ(machine.keyboard().pop(), pc::keys::kAltX);
}

TEST(WebHost, WaitingForAKeyLetsThePagesTimePass) {
  pc::Machine machine;
  FakePage page;
  web::WebHost host(machine, page);
  machine.set_host(&host);
  const pc::VTime before = machine.now();
  host.wait_for_key(machine);
  // One sleep of the key wait, then virtual time catches up with it; syncs on the way
  // may sleep for pacing too, which the clock then counts.
  EXPECT_GE(machine.now() - before, pc::from_ms(web::WebHost::kKeyWaitMs));
  EXPECT_EQ(machine.now() - before, pc::from_ns(static_cast<std::uint64_t>(page.clock_ms * 1e6)));
  host.press(pc::keys::kEsc);
  host.wait_for_key(machine);
  EXPECT_TRUE(machine.keyboard().has_key());
}

}  // namespace
