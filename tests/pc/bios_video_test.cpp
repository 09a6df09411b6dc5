// SPDX-License-Identifier: GPL-3.0-or-later
// Tests of the BIOS video service on the text page.
#include "pc/bios_video.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "pc/console.h"
#include "support/machine_fixture.h"

namespace {

using pc::Cell;
using pc::TextScreen;
using pc::TraceEvent;

class BiosVideo : public testing_support::MachineTest {
 protected:
  TextScreen& screen() { return machine_.screen(); }
  std::string row_text(int row) {
    std::string s;
    for (int c = 0; c < TextScreen::kCols; ++c) s += static_cast<char>(screen().at(row, c).ch);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  }
  std::vector<TraceEvent> bios_calls() const {
    std::vector<TraceEvent> calls;
    for (const TraceEvent& e : log_.events)
      if (e.type == TraceEvent::Type::bios) calls.push_back(e);
    return calls;
  }
};

TEST_F(BiosVideo, WriteCharAttrFillsFromTheCursorRowMajorAndLeavesTheCursor) {
  pc::bios_set_cursor(3, 78);
  pc::bios_write_char_attr('X', 0x1F, 5);
  for (auto [r, c] : {std::pair{3, 78}, {3, 79}, {4, 0}, {4, 1}, {4, 2}})
    EXPECT_EQ(screen().at(r, c), (Cell{'X', 0x1F}));
  EXPECT_EQ(screen().at(3, 77), Cell{});
  EXPECT_EQ(screen().at(4, 3), Cell{});
  EXPECT_EQ(screen().cursor_row(), 3);
  EXPECT_EQ(screen().cursor_col(), 78);

  const auto calls = bios_calls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].port, 0x10);
  EXPECT_EQ(calls[0].value, 0x02u);
  EXPECT_EQ(calls[1].value, 0x09u);
  EXPECT_FALSE(calls[1].by_bios);
  EXPECT_EQ(machine_.now(), 2 * machine_.cpu().work(pc::Work::bios_service));
}

TEST_F(BiosVideo, WriteCharAttrDropsCellsPastThePage) {
  pc::bios_set_cursor(24, 75);
  pc::bios_write_char_attr(0xB0, 0x1F, 2000);
  for (int c = 75; c < 80; ++c) EXPECT_EQ(screen().at(24, c), (Cell{0xB0, 0x1F}));
  for (int c = 0; c < 80; ++c) EXPECT_EQ(screen().at(0, c), Cell{}) << "wrapped to the top at " << c;
  EXPECT_EQ(screen().at(24, 74), Cell{});

  const std::uint64_t before = screen().version();
  pc::bios_write_char_attr('Z', 0x4E, 0);
  EXPECT_EQ(screen().version(), before);
}

TEST_F(BiosVideo, CountOf2000FromTheHomeCoversTheScreen) {
  pc::bios_set_cursor(0, 0);
  pc::bios_write_char_attr(176, 0x1F, 2000);
  for (int r = 0; r < TextScreen::kRows; ++r)
    for (int c = 0; c < TextScreen::kCols; ++c) ASSERT_EQ(screen().at(r, c), (Cell{176, 0x1F}));
  EXPECT_EQ(screen().cursor_row(), 0);
  EXPECT_EQ(screen().cursor_col(), 0);
}

TEST_F(BiosVideo, TeletypeControlsAndWrap) {
  screen().set(5, 0, Cell{' ', 0x4E});
  pc::bios_set_cursor(5, 0);
  for (char c : std::string("ab\bc")) pc::bios_teletype(static_cast<std::uint8_t>(c));
  EXPECT_EQ(row_text(5), "ac");
  EXPECT_EQ(screen().at(5, 0).attr, 0x4E);  // the character takes the cell's attribute
  EXPECT_EQ(screen().cursor_col(), 2);
  pc::bios_teletype('\n');
  EXPECT_EQ(screen().cursor_row(), 6);
  EXPECT_EQ(screen().cursor_col(), 2);  // a line feed keeps the column
  pc::bios_teletype('\r');
  EXPECT_EQ(screen().cursor_col(), 0);
  pc::bios_teletype('\b');
  EXPECT_EQ(screen().cursor_col(), 0);  // nothing left of column 0

  pc::bios_set_cursor(7, 79);
  pc::bios_teletype('z');
  EXPECT_EQ(screen().at(7, 79).ch, 'z');
  EXPECT_EQ(screen().cursor_row(), 8);
  EXPECT_EQ(screen().cursor_col(), 0);
}

TEST_F(BiosVideo, TeletypeScrollsPastTheLastRowWithTheAttributeUnderTheCursor) {
  for (int r = 0; r < TextScreen::kRows; ++r)
    screen().set(r, 0, Cell{static_cast<std::uint8_t>('A' + r), 0x1F});
  screen().set(24, 10, Cell{' ', 0x2F});
  pc::bios_set_cursor(24, 10);
  pc::bios_teletype('\n');
  EXPECT_EQ(screen().at(0, 0).ch, 'B');
  EXPECT_EQ(screen().at(23, 0).ch, 'Y');
  for (int c = 0; c < TextScreen::kCols; ++c) EXPECT_EQ(screen().at(24, c), (Cell{' ', 0x2F}));
  EXPECT_EQ(screen().cursor_row(), 24);
  EXPECT_EQ(screen().cursor_col(), 10);

  // Wrapping off the bottom-right corner scrolls too, the fill taken from column 0.
  screen().set(24, 0, Cell{' ', 0x47});
  pc::bios_set_cursor(24, 79);
  pc::bios_teletype('!');
  EXPECT_EQ(screen().at(23, 79).ch, '!');
  EXPECT_EQ(screen().at(24, 79), (Cell{' ', 0x47}));
  EXPECT_EQ(screen().cursor_col(), 0);
}

// The farewell's console text from the cursor on the last row: each line break scrolls.
TEST_F(BiosVideo, ConsoleTextOnTheLastRowScrollsOncePerLine) {
  pc::bios_set_cursor(0, 0);
  pc::bios_write_char_attr(176, 0x1F, 2000);
  screen().set(10, 5, Cell{'#', 0x4E});
  pc::bios_set_cursor(24, 0);
  pc::console_write("\n Do these sound all right on your 486 System?\n If not, write to: someone\n");
  EXPECT_EQ(row_text(22), " Do these sound all right on your 486 System?");
  EXPECT_EQ(row_text(23), " If not, write to: someone");
  EXPECT_EQ(screen().at(7, 5), (Cell{'#', 0x4E}));  // the picture moved up three rows
  EXPECT_EQ(screen().at(22, 0).attr, 0x1F);
  EXPECT_EQ(screen().at(24, 0), (Cell{' ', 0x1F}));
  EXPECT_EQ(screen().cursor_row(), 24);
  EXPECT_EQ(screen().cursor_col(), 0);
  // DOS text mode: each "\n" is a CR and an LF through the teletype.
  std::size_t crs = 0;
  for (const TraceEvent& e : bios_calls()) crs += e.value == 0x0E;
  EXPECT_EQ(
      crs, 3u + 3u +
               std::string(" Do these sound all right on your 486 System? If not, write to: someone").size());
}

TEST_F(BiosVideo, BellSoundsTheBiosBeepThroughTheSpeakerAsTheBios) {
  const std::uint8_t port_b = machine_.bus_in(0x61);
  const pc::VTime start = machine_.now();
  machine_.clear_edges();
  pc::console_write("\a");
  const std::vector<PortWrite> expected = {{0x43, 0xB6},
                                           {0x42, 0x33},
                                           {0x42, 0x05},
                                           {0x61, static_cast<std::uint8_t>(port_b | 3)},
                                           {0x61, port_b}};
  EXPECT_EQ(writes(), expected);
  for (const TraceEvent& e : log_.events)
    if (e.type == TraceEvent::Type::out || e.type == TraceEvent::Type::in) {
      EXPECT_TRUE(e.by_bios);
    }
  EXPECT_EQ(screen().cursor_col(), 0);  // the bell does not move the cursor

  // What the speaker did: about 896 Hz for a quarter of a second, then silence.
  const std::vector<pc::VTime> edges = machine_.edges_until(machine_.now());
  ASSERT_GE(edges.size(), 100u);
  const double sounding = pc::to_seconds(edges.back() - edges.front());
  EXPECT_NEAR(sounding, 0.25, 0.002);
  EXPECT_NEAR(static_cast<double>(edges.size() - 1) / 2 / sounding, 1193181.0 / 0x533, 2.0);
  EXPECT_FALSE(machine_.speaker_level());
  EXPECT_NEAR(pc::to_ms(machine_.now() - start), 250.0, 1.0);
}

TEST_F(BiosVideo, RedirectedConsoleKeepsTheLinesWithLfFromTheFirstUntilExit) {
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  pc::Console console(fileno(file));
  machine_.set_console(&console);
  const std::uint64_t version = screen().version();
  pc::console_write("\n\none\n\ntwo\a\n");
  EXPECT_EQ(console.pending(), "one\n\ntwo\a\n");
  EXPECT_EQ(screen().version(), version);  // nothing on the screen
  EXPECT_TRUE(writes().empty());           // and no bell
  EXPECT_EQ(std::ftell(file), 0);          // fully buffered
  EXPECT_THROW(pc::exit_program(0), pc::ProgramExit);
  EXPECT_TRUE(console.pending().empty());
  char text[32] = {};
  ASSERT_EQ(pread(fileno(file), text, sizeof text, 0), 10);
  EXPECT_STREQ(text, "one\n\ntwo\a\n");
  machine_.set_console(nullptr);
  std::fclose(file);
}

// A window's console: the text on the screen and the bell on the speaker, as on the
// console device, and a copy of the text, without the bell, written at exit.
TEST_F(BiosVideo, ConsoleDeviceWithACopyShowsTheTextAndWritesItAtExit) {
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  pc::Console console = pc::Console::device_with_copy(fileno(file));
  machine_.set_console(&console);
  pc::bios_set_cursor(3, 0);
  pc::console_write("one\ntwo\a\n");
  EXPECT_EQ(row_text(3), "one");
  EXPECT_EQ(row_text(4), "two");
  EXPECT_FALSE(writes().empty());  // the bell rang
  EXPECT_EQ(std::ftell(file), 0);
  EXPECT_THROW(pc::exit_program(0), pc::ProgramExit);
  char text[32] = {};
  ASSERT_EQ(pread(fileno(file), text, sizeof text, 0), 8);
  EXPECT_STREQ(text, "one\ntwo\n");
  machine_.set_console(nullptr);
  std::fclose(file);
}

}  // namespace
