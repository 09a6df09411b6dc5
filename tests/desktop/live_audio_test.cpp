// SPDX-License-Identifier: GPL-3.0-or-later
// Tests of live sound: no card, a card, a card gone, and rest.
#include "desktop/live_audio.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <utility>
#include <vector>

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

// Resting through the live path, heard on what SDL's disk driver wrote as the card played:
// while nothing sounds the card plays silence on its own; the run then makes up the time
// (the silence the card stood in for is not played again), and the next tone comes out whole.
TEST(LiveAudio, AtRestTheCardPlaysSilenceAloneAndTheNextToneComesOutWhole) {
  const std::string played =
      (std::filesystem::temp_directory_path() / ("vornaby-rest-" + std::to_string(::getpid()) + ".f32"))
          .string();
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", played.c_str(), 1);
  session::Session session;
  desktop::LiveAudio live;
  ASSERT_TRUE(live.open()) << live.notice();
  const std::size_t live_period = live.device()->period();
  session.sound_to(live);
  session::KeylessHost host([&live, &session] { live.sync(session.machine()); });
  session.attach(host);
  pc::VTime made_up = 0, first_tone = 0, second_tone = 0;
  double slept_ms = 0;
  session.run([&] {
    pc::Machine& m = session.machine();
    // Silence first: the card counts underruns only once the stream has started.
    m.idle(pc::from_ms(50));
    first_tone = m.now();
    tones::tone_on(1000);
    m.idle(pc::from_ms(100));
    tones::tone_off();
    while (!session.sound_at_rest()) m.idle(pc::from_ms(1));
    ASSERT_TRUE(live.rest(true));
    const auto asleep = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(80));
    slept_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - asleep).count();
    made_up = live.behind();
    m.idle(made_up);
    live.wake();
    second_tone = m.now();
    tones::tone_on(1000);
    m.idle(pc::from_ms(100));
    tones::tone_off();
    while (!session.sound_at_rest()) m.idle(pc::from_ms(1));
  });
  live.finish();
  // A machine too loaded to keep a period ahead of the card (the sanitizers' build, tests
  // side by side on two cores) leaves holes of its own: nothing to judge the rest by.
  if (live.underruns() > 0) GTEST_SKIP() << "the card ran dry " << live.underruns() << " times";
  // The sleep, less what was queued when it began.
  EXPECT_GT(pc::to_ms(made_up), 40.0);
  EXPECT_LT(pc::to_ms(made_up), slept_ms + 6.0);

  std::ifstream in(played, std::ios::binary);
  std::vector<float> s;
  for (float v; in.read(reinterpret_cast<char*>(&v), sizeof v);) s.push_back(v);
  std::filesystem::remove(played);
  // Runs of sound, split by 20 ms or more of exact zeros.
  std::vector<std::pair<std::size_t, std::size_t>> sounds;
  std::size_t longest_gap = 0, gap_at = 0;  // a hole inside a sound, and where it ends
  for (std::size_t i = 0, last = 0; i < s.size(); ++i) {
    if (s[i] == 0.0f) continue;
    if (sounds.empty() || i - last > 960) {
      sounds.emplace_back(i, i);
    } else if (i - last - 1 > longest_gap) {
      longest_gap = i - last - 1;
      gap_at = i;
    }
    sounds.back().second = last = i;
  }
  ASSERT_EQ(sounds.size(), 2u);
  // The same tone and its dying away, but for where its edges fall between samples.
  const auto length = [](std::pair<std::size_t, std::size_t> r) {
    return static_cast<double>(r.second - r.first);
  };
  EXPECT_NEAR(length(sounds[0]), length(sounds[1]), 48) << "the tones differ";
  EXPECT_EQ(longest_gap, 0u) << "a hole ends at sample " << gap_at << "; the tones start at "
                             << sounds[0].first << " and " << sounds[1].first;
  // As far apart as in virtual time, within two periods (the second tone's start may wait
  // for one whole): the silence made up is not heard twice.
  const double apart = static_cast<double>(second_tone - first_tone) / pc::kUnitsPerSample48k;
  EXPECT_NEAR(static_cast<double>(sounds[1].first - sounds[0].first), apart,
              2.0 * static_cast<double>(live_period));
  unsetenv("SDL_DISKAUDIOFILE");
  unsetenv("SDL_AUDIODRIVER");
}

}  // namespace
