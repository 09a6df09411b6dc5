// SPDX-License-Identifier: GPL-3.0-or-later
#include "frontends/web/effect_file.h"

#include <variant>

#include "program/vfx/interpreter.h"
#include "program/vfx/parser.h"
#include "session/pacing.h"
#include "session/render.h"

namespace web {

namespace {

EffectFault fault_of(const vfx::Error& e) { return {e.at().line, e.at().column, e.what()}; }

std::variant<vfx::Program, EffectFault> read(std::string_view text) {
  if (text.size() > vfx::kMaxFileBytes)
    return EffectFault{0, 0,
                       "the file is larger than an effect file may be (" +
                           std::to_string(vfx::kMaxFileBytes / 1024) + " KiB)"};
  try {
    return vfx::parse(text);
  } catch (const vfx::SyntaxError& e) {
    return fault_of(e);
  }
}

}  // namespace

std::string EffectFault::text() const {
  if (line == 0) return message;
  return std::to_string(line) + ":" + std::to_string(column) + ": " + message;
}

std::optional<EffectFault> check_effect_file(std::string_view text) {
  std::variant<vfx::Program, EffectFault> read_in = read(text);
  if (auto* fault = std::get_if<EffectFault>(&read_in)) return std::move(*fault);
  return std::nullopt;
}

EffectRender render_effect_file(std::string_view text, const pc::CpuPreset& cpu, dsp::SpeakerModel speaker) {
  std::variant<vfx::Program, EffectFault> read_in = read(text);
  if (auto* fault = std::get_if<EffectFault>(&read_in)) return {{}, std::move(*fault)};
  const vfx::Program& program = std::get<vfx::Program>(read_in);
  const auto routine = [&program] { vfx::run(program); };
  try {
    session::pace_routine(routine, cpu);
  } catch (const vfx::RunError& e) {
    return {{}, fault_of(e)};
  }
  return {session::render_routine(routine, cpu, {.speaker = speaker}), std::nullopt};
}

}  // namespace web
