// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop/live_audio.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

#include "pc/platform.h"
#include "program/tones/tone.h"
#include "session/keyless_host.h"
#include "session/session.h"

namespace {

// Without a sound card the run goes on, silent and paced, and says why.
TEST(LiveAudio, WithoutASoundCardPlaysSilentlyAndSaysSo) {
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  session::Session session;
  desktop::LiveAudio live;
  session.sound_to(live);
  session::KeylessHost host([&live, &session] { live.sync(session.machine()); });
  session.attach(host);
  session.run([&session] {
    tones::tone_on(1000);
    session.machine().idle(pc::from_ms(30));
    tones::tone_off();
  });
  live.finish();
  EXPECT_FALSE(live.has_device());
  EXPECT_NE(live.notice().find("played silently"), std::string::npos) << live.notice();
  unsetenv("SDL_AUDIODRIVER");
}

// With a card the machine syncs four times a period (from the first sync on), so that the
// pacing can keep no more than a period queued and still take keys soon after each callback.
TEST(LiveAudio, WithACardTheMachineSyncsFourTimesAPeriod) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  session::Session session;
  desktop::LiveAudio live;
  if (!live.open()) GTEST_SKIP() << live.notice();
  const std::size_t period = live.device()->period();
  session.sound_to(live);
  int syncs = 0;
  session::KeylessHost host([&] {
    ++syncs;
    live.sync(session.machine());
  });
  session.attach(host);
  session.run([&session] { session.machine().idle(pc::from_ms(200)); });
  live.finish();
  EXPECT_GE(static_cast<std::size_t>(syncs), 4 * 190 * 48 / period);
  unsetenv("SDL_AUDIODRIVER");
}

// The card goes away (SDL's disk driver on /dev/full fails its first write): the run goes on
// silent, still held to real time, and says why.
TEST(LiveAudio, WhenTheCardGoesAwayPlaysOnSilentlyPacedAndSaysSo) {
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", "/dev/full", 1);
  session::Session session;
  desktop::LiveAudio live;
  ASSERT_TRUE(live.open()) << live.notice();
  session.sound_to(live);
  session::KeylessHost host([&live, &session] { live.sync(session.machine()); });
  session.attach(host);
  const auto start = std::chrono::steady_clock::now();
  session.run([&session] {
    tones::tone_on(1000);
    session.machine().idle(pc::from_ms(500));  // a hundred syncs
    tones::tone_off();
  });
  const auto took = std::chrono::steady_clock::now() - start;
  live.finish();
  EXPECT_FALSE(live.has_device());
  EXPECT_EQ(live.notice(), "the sound card went away during play; the rest was silent");
  EXPECT_GE(took, std::chrono::milliseconds(400)) << "went on unpaced";
  unsetenv("SDL_DISKAUDIOFILE");
  unsetenv("SDL_AUDIODRIVER");
}

}  // namespace
