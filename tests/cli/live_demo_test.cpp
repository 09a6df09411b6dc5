// SPDX-License-Identifier: GPL-3.0-or-later
// The demo with sound on a pseudo-terminal, its sound card going away while it runs.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/pty_run.h"
#include "support/vornaby_binary.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using testing_support::vornaby_binary;

using testing_support::PtyRun;

// SDL's disk driver stands in for a sound card that is unplugged after 64 KiB (a third of a
// second) of sound: writing past the shell's file size limit fails and SDL reports the
// device gone. The demo plays on, silent, says so under its screen, and once more, in the
// past, when the terminal is itself again.
TEST(LiveDemo, GoesOnSilentlyWhenTheCardGoesAwayAndSaysSoAfterTheTerminalIsRestored) {
  const fs::path raw = fs::temp_directory_path() / ("vornaby-live-" + std::to_string(getpid()) + ".raw");
  PtyRun pty("trap '' XFSZ; ulimit -f 128; SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=" + raw.string() +
             " exec " + vornaby_binary());
  ASSERT_TRUE(pty.read_until("press ENTER to play", 5s)) << pty.output();
  pty.drain(600ms);             // the card is gone by now
  ASSERT_TRUE(pty.type("\r"));  // Voodoo
  pty.drain(200ms);
  ASSERT_TRUE(pty.type("\r"));  // SwansoN, a second, silent
  pty.drain(1500ms);
  ASSERT_TRUE(pty.type("\x1b"));
  pty.drain(300ms);
  ASSERT_TRUE(pty.type("\x1b"));
  const int status = pty.wait_exit(5s);
  fs::remove(raw);
  EXPECT_EQ(status, 0);

  const std::string& out = pty.output();
  const std::string notice = "vornaby: the sound card went away during play; the rest was silent";
  const std::size_t restored = out.rfind("\x1b[?1049l");  // back from the alternate screen
  ASSERT_NE(restored, std::string::npos);
  // Under the screen while it runs (the terminal has 30 lines), once on stderr at the end.
  const std::size_t shown = out.find("vornaby: the sound card went away; playing on silently");
  ASSERT_NE(shown, std::string::npos) << out;
  EXPECT_LT(shown, restored);
  EXPECT_EQ(out.find(notice), out.find(notice, restored)) << "said in the past while it ran";
  const std::size_t said = out.find(notice, restored);
  ASSERT_NE(said, std::string::npos) << out;
  EXPECT_EQ(out.find(notice, said + 1), std::string::npos) << "said twice";
  // The farewell's question, printed as the run ended, comes before the notice too.
  const std::size_t farewell = out.rfind("Do these sound all right");
  ASSERT_NE(farewell, std::string::npos);
  EXPECT_LT(farewell, said);
}

// Without a sound card, on 80 columns: the line under the screen says so first and that the
// demo plays silently, the reason after it as far as it fits; at the end, all of it.
TEST(LiveDemo, WithoutACardTheLineUnderTheScreenFitsAndSaysTheDemoPlaysSilently) {
  PtyRun pty("stty rows 30 cols 80; SDL_AUDIODRIVER=no-such-driver exec " + vornaby_binary());
  const std::string line =
      "vornaby: no sound card, playing silently (Audio target 'no-such-driver' not\u2026\x1b[K";
  ASSERT_TRUE(pty.read_until(line, 5s)) << pty.output();
  ASSERT_TRUE(pty.type("\x1bx"));
  EXPECT_EQ(pty.wait_exit(5s), 0);
  EXPECT_NE(pty.output().find(
                "vornaby: no sound card: Audio target 'no-such-driver' not available; played silently",
                pty.output().rfind("\x1b[?1049l")),
            std::string::npos)
      << pty.output();
}

// On xterm's default 80 x 24 the demo asks to be enlarged and says how to leave: Esc, q and
// Alt-X leave at once with status 0, the terminal as it was.
TEST(LiveDemo, ATerminalTooSmallSaysHowToLeaveAndEscQOrAltXLeave) {
  for (const char* key : {"\x1b", "q", "\x1bx"}) {
    PtyRun pty("stty rows 24 cols 80; SDL_AUDIODRIVER=dummy exec " + vornaby_binary());
    ASSERT_TRUE(pty.read_until("press Esc to leave.", 5s)) << pty.output();
    ASSERT_TRUE(pty.type(key));
    EXPECT_EQ(pty.wait_exit(5s), 0) << key;
    const std::string& out = pty.output();
    const std::size_t restored = out.rfind("\x1b[?1049l");
    ASSERT_NE(restored, std::string::npos) << key;
    EXPECT_EQ(out.find("Alt-X", restored), std::string::npos) << "the screen nobody saw, left behind";
  }
}

}  // namespace

namespace {

// A terminal type without what the screen needs gets one line, like an unknown one, and no
// escape sequence reaches it.
TEST(LiveDemo, ATerminalWithoutCursorAddressingGetsOneLineAndStatus1) {
  const std::pair<const char*, const char*> cases[] = {
      {"dumb",
       "vornaby: the terminal type \"dumb\" has no cursor addressing (cup); set TERM to your "
       "terminal's type"},
      {"no-such-terminal", "is not in the terminfo database"},
  };
  for (const auto& [type, message] : cases) {
    // ncurses keeps one allocation of a newterm that failed; under the sanitizers it would
    // be reported on this same terminal.
    PtyRun pty(std::string("ASAN_OPTIONS=detect_leaks=0 SDL_AUDIODRIVER=dummy TERM=") + type + " exec " +
               vornaby_binary());
    EXPECT_EQ(pty.wait_exit(5s), 1) << type;
    EXPECT_NE(pty.output().find(message), std::string::npos) << pty.output();
    EXPECT_EQ(std::count(pty.output().begin(), pty.output().end(), '\n'), 1) << pty.output();
    EXPECT_EQ(pty.output().find('\x1b'), std::string::npos) << type;
    // The terminal's own modes, as before: its newline still starts the line.
    EXPECT_NE(pty.output().find("\r\n"), std::string::npos) << type;
  }
}

}  // namespace
