// SPDX-License-Identifier: GPL-3.0-or-later
// A whole demo run on a key list, with the screen at each wait for a key.
#pragma once
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pc/console.h"
#include "pc/machine.h"
#include "pc/platform.h"
#include "pc/trace.h"
#include "program/shell/program.h"
#include "program/textwin/screen.h"
#include "session/key_script.h"
#include "session/session.h"
#include "support/recording_host.h"

namespace testing_support {

// One run of the whole demo on a fresh machine through the headless driver.
struct DemoRun {
  // shots[i] and times[i]: the screen and the virtual time as the demo begins to wait for
  // key i; the last are those it was left waiting on when the keys ran out.
  std::vector<pc::TextScreen> shots;
  std::vector<pc::VTime> times;
  std::optional<int> exit_status;  // none when the keys ran out first
  pc::TextScreen final_screen;
  pc::VTime end_time = 0;
  pc::TraceLog trace;          // from the wait for key `trace_from` on
  std::string console_output;  // what went to standard output, when it was redirected
};

// `script` in the key-list form of the headless command ("Enter Down @500 Alt-X"). With
// `redirected`, standard output goes to a file and the screen never shows it.
inline DemoRun run_demo(std::string_view script, std::size_t trace_from = SIZE_MAX, bool redirected = false) {
  DemoRun run;
  session::Session session;
  pc::Machine& machine = session.machine();
  std::FILE* file = redirected ? std::tmpfile() : nullptr;
  pc::Console console(file ? fileno(file) : -1);
  if (redirected) session.set_console(&console);
  RecordingHost host(session::parse_key_script(script));
  host.on_wait = [&](pc::Machine& m, std::size_t i) {
    run.shots.push_back(m.screen());
    run.times.push_back(m.now());
    if (i == trace_from) m.set_trace(&run.trace);
  };
  session.attach(host);
  try {
    run.exit_status = session.run(shell::demo);
  } catch (const session::KeysExhausted&) {
  }
  machine.set_trace(nullptr);
  session.set_console(nullptr);
  if (file) {
    std::rewind(file);
    for (int c; (c = std::fgetc(file)) != EOF;) run.console_output += static_cast<char>(c);
    std::fclose(file);
  }
  run.final_screen = machine.screen();
  run.end_time = machine.now();
  textwin::video_init();
  return run;
}

}  // namespace testing_support
