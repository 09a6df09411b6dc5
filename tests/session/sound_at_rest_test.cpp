// SPDX-License-Identifier: GPL-3.0-or-later
// A live run lets the sound card play silence on its own while the sound is at rest, so
// "at rest" must mean that every sample to come is an exact zero until the program moves the
// speaker, under every loudspeaker model, and it must come soon after a sound ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

#include "dsp/sample_sink.h"
#include "dsp/speaker_model.h"
#include "pc/machine.h"
#include "session/session.h"

namespace {

using dsp::SpeakerModel;
using pc::from_ms;

// Counter 2 as a square wave (mode 3).
void program_tone(pc::Machine& m, std::uint16_t divisor) {
  m.out(0x43, 0xB6);
  m.out(0x42, static_cast<std::uint8_t>(divisor & 0xFF));
  m.out(0x42, static_cast<std::uint8_t>(divisor >> 8));
}

struct Case {
  const char* what;
  std::uint16_t divisor;
  std::uint8_t port_61_after;  // gate and speaker bits once the tone is over
  bool rests;
};

// Runs a 100 ms tone, leaves port 0x61 as the case says, then idles 1.5 s a millisecond at a
// time: when the session first says its sound is at rest, and whether every sample from then
// on is zero and it stays so.
void check(SpeakerModel model, const Case& c) {
  SCOPED_TRACE(std::string(c.what) + " under " + std::string(dsp::name_of(model)));
  session::Session session;
  dsp::MemorySink memory;
  session.sound_to(memory, dsp::SpeakerStage(model));
  session.run([&] {
    pc::Machine& m = session.machine();
    EXPECT_TRUE(session.sound_at_rest()) << "nothing has sounded yet";
    program_tone(m, c.divisor);
    m.out(0x61, 0x03);
    m.idle(from_ms(100));
    EXPECT_FALSE(session.sound_at_rest()) << "the tone is on";
    m.out(0x61, c.port_61_after);
    pc::VTime rest_at = 0;
    std::size_t first_quiet = 0;
    for (pc::VTime t = m.now(); m.now() < t + from_ms(1500);) {
      m.idle(from_ms(1));
      const bool at_rest = session.sound_at_rest();
      if (rest_at != 0) {
        ASSERT_TRUE(at_rest) << "at rest, then not, " << pc::to_ms(m.now() - rest_at) << " ms later";
      } else if (at_rest) {
        rest_at = m.now();
        first_quiet = memory.samples().size();
      }
    }
    if (!c.rests) {
      EXPECT_EQ(rest_at, 0u);
      return;
    }
    ASSERT_NE(rest_at, 0u) << "never at rest";
    // The ideal high-pass takes half a second to reach its fixed point; a loudspeaker's
    // filter rests once the level has held for 10 ms.
    EXPECT_LT(pc::to_ms(rest_at - from_ms(100)), model == SpeakerModel::ideal ? 1000.0 : 200.0);
    const std::vector<float>& s = memory.samples();
    ASSERT_GT(s.size(), first_quiet + 48'000);
    EXPECT_TRUE(std::all_of(s.begin() + static_cast<std::ptrdiff_t>(first_quiet), s.end(), [](float v) {
      return v == 0.0f;
    })) << "a sample after the rest is not silent";
  });
}

TEST(SoundAtRest, ComesAfterASoundAndEverySampleAfterItIsSilent) {
  const Case cases[] = {
      {"speaker and gate off", 1193, 0x00, true},
      {"gate off, speaker bit on (OUT held high)", 1193, 0x02, true},
      {"speaker bit off, gate on (the counter runs, unheard)", 1193, 0x01, true},
      {"1 kHz tone left on", 1193, 0x03, false},
      // 27 ms between edges: a loudspeaker's filter rests in each half, the machine does not.
      {"18 Hz tone left on", 0xFFFF, 0x03, false},
  };
  for (SpeakerModel model : {SpeakerModel::ideal, SpeakerModel::cone, SpeakerModel::piezo})
    for (const Case& c : cases) check(model, c);
}

}  // namespace
