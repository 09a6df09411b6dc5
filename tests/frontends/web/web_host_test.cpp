// SPDX-License-Identifier: GPL-3.0-or-later
// The browser host over a fake page: pacing, rest, keys and the pictures handed over.
#include "frontends/web/web_host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "dsp/speaker_model.h"
#include "pc/bios_keys.h"
#include "pc/platform.h"
#include "program/effects/names.h"
#include "program/shell/program.h"
#include "session/render.h"
#include "session/session.h"
#include "vga/blink.h"

namespace {

// A page whose worklet takes 48 samples a millisecond of its clock, which only waiting
// moves on, while it has any; a dry worklet plays silence that does not count. `stall_*`
// holds the worklet still, as a busy audio thread would. Pictures shown are kept.
class FakePage final : public web::Page {
 public:
  static constexpr std::uint64_t kLead = 960;

  void write_samples(std::span<const float> s) override {
    samples.insert(samples.end(), s.begin(), s.end());
    max_ahead = std::max(max_ahead, samples.size() - samples_played());
  }
  std::uint64_t samples_played() override {
    if (clock_ms < stall_from_ms || clock_ms >= stall_until_ms)
      played_ = std::min<std::uint64_t>(samples.size(),
                                        played_ + static_cast<std::uint64_t>((clock_ms - taken_at_ms_) * 48));
    taken_at_ms_ = clock_ms;
    return played_;
  }
  std::uint64_t lead_samples() override { return kLead; }
  void wait(double ms) override {
    clock_ms += ms;
    ++waits;
  }
  double now_ms() override { return clock_ms; }
  void show(const vga::Frame& picture, int first_row, int rows) override {
    shown = picture;
    bands.push_back({first_row, rows});
  }

  double clock_ms = 0;
  double stall_from_ms = 0, stall_until_ms = 0;
  std::vector<float> samples;
  std::uint64_t max_ahead = 0;
  int waits = 0;
  vga::Frame shown;
  std::vector<std::pair<int, int>> bands;

 private:
  std::uint64_t played_ = 0;
  double taken_at_ms_ = 0;
};

// What a sync may add beyond the lead: one sync interval of samples.
constexpr std::uint64_t kSyncSamples = pc::Machine::kDefaultSyncInterval / pc::kUnitsPerSample48k + 1;

// A session whose sound and front end are the web host, as the page runs the demo.
struct WebRun {
  session::Session session;
  FakePage page;
  web::WebHost host{page};
  explicit WebRun(dsp::SpeakerModel model = dsp::SpeakerModel::ideal) {
    session.sound_to(host, dsp::SpeakerStage(model));
    session.attach(host);
  }
  void idle(pc::VTime span) {
    session.run([this, span] { session.machine().idle(span); });
  }
};

TEST(WebHost, HoldsVirtualTimeToWhatIsPlayed) {
  WebRun run;
  run.idle(pc::from_ms(2000));
  EXPECT_EQ(run.page.samples.size(), 96'000u);
  EXPECT_EQ(run.host.samples_written(), 96'000u);
  EXPECT_LE(run.page.max_ahead, FakePage::kLead + kSyncSamples);
  // Two seconds of sound take two seconds to play, less the lead kept queued at the end.
  EXPECT_GE(run.page.clock_ms, 2000.0 - 20 - 5);
  EXPECT_LE(run.page.clock_ms, 2000.0);
}

TEST(WebHost, AStalledWorkletHoldsTheProgramBack) {
  WebRun run;
  run.page.stall_from_ms = 300;
  run.page.stall_until_ms = 700;
  run.idle(pc::from_ms(1000));
  EXPECT_LE(run.page.max_ahead, FakePage::kLead + kSyncSamples);
  // The 400 ms the worklet stood still are added to the run, not skipped or made up.
  EXPECT_GE(run.page.clock_ms, 1400.0 - 20 - 5);
  EXPECT_LE(run.page.clock_ms, 1400.0);
}

// The page hears what an offline render of the same model hears, sample for sample: pacing
// and the sink in between change nothing.
TEST(WebHost, ThePageGetsTheSessionsHeardSamples) {
  const effects::Item* item = effects::find_item("swanson");
  ASSERT_NE(item, nullptr);
  for (const dsp::SpeakerModel model : {dsp::SpeakerModel::ideal, dsp::SpeakerModel::cone}) {
    const std::vector<float> rendered =
        session::render_routine(item->routine, pc::default_cpu(), {.speaker = model});
    session::Session session;
    shell::start_up();
    FakePage page;
    web::WebHost host(page);
    session.sound_to(host, dsp::SpeakerStage(model));
    session.attach(host);
    session.run(item->routine);
    ASSERT_GT(rendered.size(), 40'000u);
    EXPECT_EQ(page.samples, rendered) << dsp::name_of(model);
  }
}

TEST(WebHost, KeysReachTheMachineAtTheNextSync) {
  WebRun run;
  run.host.press(pc::keys::kEnter);
  run.host.press(pc::keys::kAltX);
  EXPECT_FALSE(run.session.machine().keyboard().has_key());
  run.idle(pc::Machine::kDefaultSyncInterval);
  pc::Keyboard& keyboard = run.session.machine().keyboard();
  ASSERT_EQ(keyboard.buffered(), 2u);
  EXPECT_EQ(keyboard.pop(), pc::keys::kEnter);
  EXPECT_EQ(keyboard.pop(), pc::keys::kAltX);
}

TEST(WebHost, WaitingForAKeyLetsThePagesTimePassUntilTheCursorTurns) {
  WebRun run;
  pc::Machine& machine = run.session.machine();
  machine.screen().set_cursor(3, 4);
  const pc::VTime before = machine.now();
  run.host.wait_for_key(machine);
  // The first wait shows the screen and lasts until the cursor's next turn (the page's timer
  // is not early), which the next wait shows.
  const pc::VTime turn = vga::next_blink_change(before);
  EXPECT_GE(machine.now(), turn);
  EXPECT_LT(machine.now(), turn + pc::from_ms(1));
  ASSERT_EQ(run.page.bands.size(), 1u);
  EXPECT_EQ(run.page.bands[0], std::make_pair(0, 540));
  EXPECT_FALSE(machine.keyboard().has_key());
  run.host.wait_for_key(machine);
  ASSERT_EQ(run.page.bands.size(), 2u);
  // The turn changes the cursor's scan lines alone: rows 14 and 15 of text row 3 at 4:3.
  EXPECT_EQ(run.page.bands[1].first, (3 * 16 + 14) * 540 / 400);
  EXPECT_LE(run.page.bands[1].second, 4);
  // A key typed meanwhile is in the keyboard's buffer when the wait returns.
  run.host.press(pc::keys::kEsc);
  run.host.wait_for_key(machine);
  EXPECT_TRUE(machine.keyboard().has_key());
}

TEST(WebHost, AScreenWithNothingThatTurnsWaitsLongestAndShowsNothingNew) {
  WebRun run;
  pc::Machine& machine = run.session.machine();
  machine.screen().set_cursor_visible(false);
  run.host.wait_for_key(machine);
  run.host.wait_for_key(machine);
  EXPECT_NEAR(run.page.clock_ms, 2 * web::WebHost::kMaxKeyWaitMs, 1);
  EXPECT_EQ(run.page.bands.size(), 1u);
}

// After an effect, the loudspeaker's decay reaches the page whole, paced as sound; then the
// silence of the wait for a key is not sent.
TEST(WebHost, TheDecayPlaysOutAndTheSilenceAtRestIsNotSent) {
  const effects::Item* item = effects::find_item("swanson");
  ASSERT_NE(item, nullptr);
  const std::vector<float> rendered =
      session::render_routine(item->routine, pc::default_cpu(), {.speaker = dsp::SpeakerModel::cone});
  session::Session session;
  shell::start_up();
  FakePage page;
  web::WebHost host(page);
  session.sound_to(host, dsp::SpeakerStage(dsp::SpeakerModel::cone));
  session.attach(host);
  pc::Machine& machine = session.machine();
  session.run([&] {
    item->routine();
    for (int i = 0; i < 40; ++i) host.wait_for_key(machine);
  });
  // The effect's sound is the render's; the decay goes on until it is exact zeros, and from
  // then on nothing is sent.
  ASSERT_GE(page.samples.size(), rendered.size());
  const std::size_t effect = 46'000;  // fx_swanson's last tone ends after this sample
  EXPECT_TRUE(std::equal(rendered.begin(), rendered.begin() + effect, page.samples.begin()));
  EXPECT_EQ(page.samples.back(), 0.0f);
  const std::uint64_t sent = page.samples.size();
  EXPECT_GT(host.samples_dropped(), 0u);
  session.run([&] {
    for (int i = 0; i < 40; ++i) host.wait_for_key(machine);
  });
  EXPECT_EQ(page.samples.size(), sent);
  EXPECT_LE(page.max_ahead, FakePage::kLead + kSyncSamples);
  // Virtual time went on at rest all the same.
  EXPECT_NEAR(static_cast<double>(host.samples_written() + host.samples_dropped()),
              static_cast<double>(machine.now() / pc::kUnitsPerSample48k), static_cast<double>(kSyncSamples));
}

// The demo waiting at its main screen: the page's clock and virtual time go on together, the
// worklet's ring is kept fed, and a key typed meanwhile reaches the program.
TEST(WebHost, TheDemoWaitsForKeysInPageTime) {
  // Types Alt-X once the page's clock passes a second, which ends the demo through its
  // farewell screen.
  struct Typist final : pc::Host {
    explicit Typist(WebRun& r) : run(r) {}
    void sync(pc::Machine& m) override { run.host.sync(m); }
    void wait_for_key(pc::Machine& m) override {
      ++waits;
      if (!typed && run.page.clock_ms >= 1000) {
        run.host.press(pc::keys::kAltX);
        typed = true;
      }
      run.host.wait_for_key(m);
    }
    WebRun& run;
    int waits = 0;
    bool typed = false;
  };
  WebRun run;
  Typist typist(run);
  run.session.attach(typist);
  EXPECT_EQ(run.session.run(shell::demo), 0);
  EXPECT_TRUE(typist.typed);
  EXPECT_GT(typist.waits, 5);
  EXPECT_LE(run.page.max_ahead, FakePage::kLead + kSyncSamples);
  // The run lasted as long as its sound and its silence at rest, less the lead queued at the
  // end and a sync or two of the decay, which plays out ahead of the clock.
  const auto made = static_cast<double>(run.host.samples_written() + run.host.samples_dropped());
  EXPECT_NEAR(run.page.clock_ms, made / 48.0, 30);
}

}  // namespace
