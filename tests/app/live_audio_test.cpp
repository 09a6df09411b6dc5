#include "app/live_audio.h"

#include <gtest/gtest.h>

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

}  // namespace
