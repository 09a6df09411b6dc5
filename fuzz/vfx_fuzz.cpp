// SPDX-License-Identifier: GPL-3.0-or-later
// The effect language on any text. A file it refuses is refused with one SyntaxError of one
// line of printable text at a place inside the file; one it takes runs on a fresh machine
// within small bounds, stops only with such a RunError, and otherwise ends with the gate
// closed and interrupts enabled; run again on another fresh machine it makes the same edges
// at the same times and ends at the same time.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "pc/machine.h"
#include "pc/platform.h"
#include "program/tones/tone.h"
#include "program/vfx/interpreter.h"
#include "program/vfx/parser.h"

namespace {

[[noreturn]] void broken(const std::string& what, const std::string& text) {
  std::fprintf(stderr, "effect language: %s\n--- file ---\n%s\n---\n", what.c_str(), text.c_str());
  std::abort();
}

void check_error(const vfx::Error& e, const std::string& text, int lines) {
  const std::string what = e.what();
  if (what.empty()) broken("an error without a message", text);
  for (const unsigned char c : what)
    if (c < 0x20 || c > 0x7E) broken("the message holds a byte a terminal would act on: " + what, text);
  if (e.at().line < 1 || e.at().line > lines || e.at().column < 1)
    broken("the error is at " + std::to_string(e.at().line) + ":" + std::to_string(e.at().column) +
               ", outside the file: " + what,
           text);
}

struct Ran {
  std::vector<pc::VTime> edges;
  pc::VTime end = 0;
  bool stopped = false;
};

// Small bounds: a few thousand statements, two seconds of virtual time past the last one.
Ran run_once(const vfx::Program& program, const std::string& text, int lines) {
  pc::Machine machine;
  pc::Bind bind(machine);
  tones::start_program();
  tones::calibrate_wait();
  Ran ran;
  try {
    vfx::run(program, {.steps = 20'000, .time = pc::from_ms(2'000)});
  } catch (const vfx::RunError& e) {
    check_error(e, text, lines);
    ran.stopped = true;
  }
  if (!ran.stopped) {
    if (!machine.interrupts_enabled()) broken("the effect ended with interrupts masked", text);
    if ((machine.in(pc::Machine::kSystemPort)&3) != 0) broken("the effect ended with the gate open", text);
  }
  ran.end = machine.now();
  ran.edges = machine.edges_until(machine.now());
  return ran;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  int lines = 1;
  for (const char c : text) lines += c == '\n';
  vfx::Program program;
  try {
    program = vfx::parse(text);
  } catch (const vfx::SyntaxError& e) {
    check_error(e, text, lines);
    return 0;
  }
  const Ran first = run_once(program, text, lines);
  const Ran again = run_once(program, text, lines);
  if (first.stopped != again.stopped || first.end != again.end || first.edges != again.edges)
    broken("two runs on fresh machines differ", text);
  return 0;
}
