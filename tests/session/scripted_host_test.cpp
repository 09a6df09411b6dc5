// SPDX-License-Identifier: GPL-3.0-or-later
// Tests of the headless run's host and its timed keys.
#include "session/scripted_host.h"

#include <gtest/gtest.h>

#include "pc/machine.h"
#include "pc/platform.h"
#include "session/key_script.h"

namespace {

TEST(ScriptedHost, UntimedKeysComeOneAtEachReadThenTheListRunsOut) {
  pc::Machine m;
  session::ScriptedHost host(session::parse_key_script("Enter a Esc"));
  m.set_host(&host);
  m.idle(pc::from_ms(100));
  EXPECT_FALSE(m.keyboard().has_key());  // untimed keys wait for a read
  EXPECT_EQ(m.bios_read_key(), 0x1C0D);
  EXPECT_EQ(m.bios_read_key(), 0x1E61);
  EXPECT_EQ(m.bios_read_key(), 0x011B);
  EXPECT_EQ(host.keys_left(), 0u);
  EXPECT_THROW(m.bios_read_key(), session::KeysExhausted);
}

TEST(ScriptedHost, TimedKeyIsReadAtItsVirtualTime) {
  pc::Machine m;
  session::ScriptedHost host(session::parse_key_script("Enter @300 x"));
  m.set_host(&host);
  m.idle(pc::from_ms(50));
  EXPECT_EQ(m.bios_read_key(), 0x1C0D);
  const pc::VTime handed = m.now();
  EXPECT_EQ(m.bios_read_key(), 0x2D78);
  EXPECT_NEAR(pc::to_ms(m.now() - handed), 300.0, 0.1);
}

// Keys typed during a masked count-down wait in the keyboard hardware (16 of them) and reach
// the 15-key buffer when interrupts come back; the rest are lost.
TEST(ScriptedHost, KeysTypedWhileMaskedReachTheBufferAfterwards) {
  pc::Machine m;
  pc::Bind bind(m);
  std::string script = "@10 a";
  for (int i = 0; i < 19; ++i) script += " @2 " + std::string(1, static_cast<char>('b' + i));
  session::ScriptedHost host(session::parse_key_script(script));
  m.set_host(&host);

  pc::disable_interrupts();
  while (m.now() < pc::from_ms(100)) pc::spin(0);
  EXPECT_EQ(host.keys_left(), 0u);
  EXPECT_FALSE(m.keyboard().has_key());
  pc::enable_interrupts();
  EXPECT_EQ(m.keyboard().buffered(), pc::Keyboard::kBufferKeys);
  EXPECT_EQ(m.keyboard().lost(), 5u);
  for (int i = 0; i < 15; ++i) EXPECT_EQ(m.bios_read_key() & 0xFF, 'a' + i);
  EXPECT_THROW(m.bios_read_key(), session::KeysExhausted);
}

TEST(ScriptedHost, HookRunsAtEverySync) {
  pc::Machine m;
  int syncs = 0;
  session::ScriptedHost host({}, [&](pc::Machine&) { ++syncs; });
  m.set_host(&host);
  m.idle(pc::from_ms(100));
  EXPECT_EQ(syncs, 20);  // every 5 ms
}

}  // namespace
