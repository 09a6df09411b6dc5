// SPDX-License-Identifier: GPL-3.0-or-later
// The programs that run on the emulated PC: the demo, its start-up code, the test card.
#pragma once

// The programs that run on the emulated PC, from the run time's start-up code on. Each acts
// on the machine bound with pc::Bind.
namespace shell {

// What the run time's start-up code does on a freshly powered-on machine: program-wide
// variables cleared and calibrate_wait run; then the clock is moved on to the next 8254
// clock edge, so that a run recorded from there replays exactly.
void start_up();

// The demo as DOS runs it: start_up(), then the entry routine. Ends only by throwing
// pc::ProgramExit, or whatever the host throws.
[[noreturn]] void demo();

// A test card of the text screen: box lines of every kind, all 256 attributes and
// characters, the cursor, and the BIOS code of each key typed; returns on Esc.
void test_card();
// The test card as it first shows, before any key.
void draw_test_card();

}  // namespace shell
