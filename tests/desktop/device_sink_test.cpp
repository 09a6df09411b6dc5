// SPDX-License-Identifier: GPL-3.0-or-later
// Tests of the sound card sink on SDL's disk driver: waits, underruns, rest and wake.
#include "desktop/device_sink.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "desktop/pacer.h"

namespace {

using namespace std::chrono_literals;

// SDL's dummy driver takes samples at the real rate with no sound card, so the ring, the
// waits and the underrun count are tested without one.
class DeviceSinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    try {
      sink_ = std::make_unique<desktop::DeviceSink>();
    } catch (const std::runtime_error& e) {
      GTEST_SKIP() << e.what();
    }
  }
  void TearDown() override { unsetenv("SDL_AUDIODRIVER"); }

  std::unique_ptr<desktop::DeviceSink> sink_;
};

TEST_F(DeviceSinkTest, WaitsUntilTheQueueIsDownToTheThreshold) {
  const std::vector<float> tone(12'000, 0.1f);  // 250 ms
  sink_->write(tone);
  EXPECT_EQ(sink_->written(), 12'000u);
  sink_->wait_until_queued_at_most(960);
  EXPECT_LE(sink_->queued(), 960u);
  EXPECT_GE(sink_->played(), 12'000u - 960);
  EXPECT_FALSE(sink_->lost());
}

TEST_F(DeviceSinkTest, WritingMoreThanTheRingHoldsWaitsForRoom) {
  const std::vector<float> tone(3 * desktop::DeviceSink::kRingSamples, 0.1f);
  sink_->write(tone);
  EXPECT_EQ(sink_->written(), tone.size());
  EXPECT_GE(sink_->played(), tone.size() - desktop::DeviceSink::kRingSamples);
}

TEST_F(DeviceSinkTest, UnderrunsAreCountedOnlyOnceAPeriodWasQueued) {
  std::this_thread::sleep_for(30ms);
  EXPECT_EQ(sink_->underruns(), 0u) << "before the first write the card plays silence by design";
  const std::vector<float> few(sink_->period() / 2, 0.1f);
  sink_->write(few);
  sink_->wait_until_played(few.size());
  std::this_thread::sleep_for(30ms);
  EXPECT_EQ(sink_->underruns(), 0u) << "less than a period: the stream had not started";
  const std::vector<float> periods(4 * sink_->period(), 0.1f);  // a callback meanwhile leaves three
  sink_->write(periods);
  sink_->wait_until_played(sink_->written());
  std::this_thread::sleep_for(30ms);  // several periods with nothing queued
  EXPECT_GT(sink_->underruns(), 0u);
}

// At rest the card plays silence on its own, as played and no underrun; the silent samples
// written next that it stood in for are dropped, and a sound that comes before they are all
// made up goes in whole, the silence it cut short left in as a delay.
TEST_F(DeviceSinkTest, AtRestTheCardStandsInForTheSilenceToCome) {
  const std::vector<float> tone(2 * sink_->period(), 0.1f);
  sink_->write(tone);
  // At rest while the tone still plays: a test thread slow to come back after it would
  // otherwise leave the ring dry for a callback or two, which count as underruns.
  sink_->rest(true);
  sink_->wait_until_played(tone.size());
  // Four periods or more with the ring dry.
  const std::uint64_t dry = tone.size() + 4 * sink_->period();
  for (auto end = std::chrono::steady_clock::now() + 2s;
       sink_->played() < dry && std::chrono::steady_clock::now() < end;)
    std::this_thread::sleep_for(5ms);
  EXPECT_EQ(sink_->underruns(), 0u);
  const std::uint64_t stood_in = sink_->played() - tone.size();
  ASSERT_GE(stood_in, 4 * sink_->period()) << "the card stopped while the ring was dry";
  const std::vector<float> silence(stood_in - 100, 0.0f);
  sink_->write(silence);
  EXPECT_EQ(sink_->written(), tone.size()) << "silence the card already played went in again";
  std::vector<float> sound(3, 0.0f);
  sound.insert(sound.end(), tone.begin(), tone.end());
  sink_->write(sound);
  EXPECT_EQ(sink_->written(), 2 * tone.size()) << "the sound went in whole, without its silence";
  EXPECT_GE(sink_->played(), tone.size() + silence.size() + 3) << "all the silence counts as played";
  sink_->rest(false);
  sink_->wait_until_played(tone.size() + silence.size() + sound.size());
  std::this_thread::sleep_for(30ms);
  EXPECT_GT(sink_->underruns(), 0u) << "out of rest, a dry ring is an underrun again";
}

// Waking from rest, a sound whose start is queued short of a period waits for the next
// period whole rather than play with a hole; the silence played meanwhile is a delay, not
// played samples. The first period taken whole ends the rest: what is left plays out, and a
// dry ring is an underrun again.
TEST_F(DeviceSinkTest, WakingFromRestASoundStartedShortOfAPeriodWaitsWhole) {
  sink_->rest(true);
  sink_->wake_from_rest();
  const std::vector<float> start(sink_->period() / 2, 0.1f);
  sink_->write(start);
  const std::uint64_t played = sink_->played();
  std::this_thread::sleep_for(40ms);  // several callbacks
  EXPECT_EQ(sink_->queued(), start.size()) << "the start of the sound was played alone";
  EXPECT_EQ(sink_->played(), played);
  EXPECT_EQ(sink_->underruns(), 0u);
  const std::vector<float> rest_of_it(sink_->period(), 0.1f);
  sink_->write(rest_of_it);
  for (auto end = std::chrono::steady_clock::now() + 2s; sink_->queued() > 0;) {
    ASSERT_LT(std::chrono::steady_clock::now(), end) << "the end of the sound never played";
    std::this_thread::sleep_for(1ms);
  }
  std::this_thread::sleep_for(30ms);
  EXPECT_GT(sink_->underruns(), 0u) << "still at rest after a period played whole";
}

// The card's callback wakes the pacer's waits: each ends once the card has taken enough.
TEST_F(DeviceSinkTest, DevicePacerKeepsTheProducerWithinItsLead) {
  desktop::DevicePacer pacer(*sink_);
  EXPECT_EQ(pacer.lead(), sink_->period());
  const std::vector<float> slice(240, 0.0f);  // 5 ms, as between two syncs
  std::uint64_t produced = 0;
  for (int i = 0; i < 40; ++i) {
    sink_->write(slice);
    produced += slice.size();
    pacer.wait_for(produced);
    ASSERT_LE(produced - sink_->played(), pacer.lead());
  }
}

// SDL's disk driver writes what the card would play to a file and reports the device
// disconnected when a write fails, as it does for an unplugged card: on /dev/full at once.
TEST(DeviceSink, ADeviceSdlDisconnectsIsLostAndNothingWaitsForIt) {
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", "/dev/full", 1);
  std::unique_ptr<desktop::DeviceSink> sink;
  try {
    sink = std::make_unique<desktop::DeviceSink>();
  } catch (const std::runtime_error& e) {
    GTEST_SKIP() << e.what();
  }
  for (int i = 0; i < 100 && !sink->lost(); ++i) std::this_thread::sleep_for(10ms);
  EXPECT_TRUE(sink->lost());
  // A second of sound, far more than the ring holds: dropped rather than waited for.
  const std::vector<float> second(48'000, 0.1f);
  sink->write(second);
  sink->wait_until_played(sink->written() + 48'000);
  EXPECT_LT(sink->written(), second.size());
  sink->close();
  unsetenv("SDL_DISKAUDIOFILE");
  unsetenv("SDL_AUDIODRIVER");
}

TEST(DeviceSink, OpeningWithoutAUsableDriverFailsWithOneLine) {
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  try {
    desktop::DeviceSink sink;
    ADD_FAILURE() << "opened a device on a driver that does not exist";
  } catch (const std::runtime_error& e) {
    const std::string what = e.what();
    EXPECT_EQ(what.rfind("no sound card: ", 0), 0u) << what;
    EXPECT_GT(what.size(), std::string("no sound card: ").size());
    EXPECT_EQ(what.find('\n'), std::string::npos);
  }
  unsetenv("SDL_AUDIODRIVER");
}

}  // namespace
