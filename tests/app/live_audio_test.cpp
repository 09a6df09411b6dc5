#include "app/live_audio.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

#include "pc/platform.h"
#include "speaker/tone.h"

namespace {

// Without a sound card the run goes on, silent and paced, and says why.
TEST(LiveAudio, WithoutASoundCardPlaysSilentlyAndSaysSo) {
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  pc::Machine machine;
  pc::Bind bind(machine);
  app::LiveAudio live(machine);
  speaker::tone_on(1000);
  machine.idle(pc::from_ms(30));
  live.sync();
  EXPECT_FALSE(live.has_device());
  EXPECT_NE(live.notice().find("played silently"), std::string::npos) << live.notice();
  speaker::tone_off();
  live.finish();
  unsetenv("SDL_AUDIODRIVER");
}

// The card goes away (SDL's disk driver on /dev/full fails its first write): the run goes on
// silent, still held to real time, and says why.
TEST(LiveAudio, WhenTheCardGoesAwayPlaysOnSilentlyPacedAndSaysSo) {
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", "/dev/full", 1);
  pc::Machine machine;
  pc::Bind bind(machine);
  app::LiveAudio live(machine);
  ASSERT_TRUE(live.open()) << live.notice();
  speaker::tone_on(1000);
  const auto start = std::chrono::steady_clock::now();
  for (int sync = 0; sync < 100; ++sync) {  // half a second of virtual time
    machine.idle(pc::from_ms(5));
    live.sync();
  }
  const auto took = std::chrono::steady_clock::now() - start;
  speaker::tone_off();
  live.finish();
  EXPECT_FALSE(live.has_device());
  EXPECT_EQ(live.notice(), "the sound card went away during play; the rest was silent");
  EXPECT_GE(took, std::chrono::milliseconds(400)) << "went on unpaced";
  unsetenv("SDL_DISKAUDIOFILE");
  unsetenv("SDL_AUDIODRIVER");
}

}  // namespace
