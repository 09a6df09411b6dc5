// SPDX-License-Identifier: GPL-3.0-or-later
// The C functions the catalogue's worker calls (exported to JavaScript; docs/web.md lists
// them): the render module, built without ASYNCIFY, since nothing in it waits for the page.
#include <emscripten.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "dsp/speaker_model.h"
#include "frontends/web/effect_file.h"
#include "frontends/web/presets.h"
#include "frontends/web/sound_file.h"
#include "pc/cpu_preset.h"
#include "program/effects/catalogue.h"
#include "program/shell/shell.h"
#include "session/render.h"

namespace {

std::vector<float> rendered;
std::vector<std::uint8_t> rendered_file;
std::string catalogue_json;
std::string fault;           // of the last effect file checked or rendered
std::vector<char> vfx_text;  // an effect file's, as the worker writes it in

void append_json_string(std::string& out, std::string_view s) {
  out += '"';
  for (const char c : s) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  out += '"';
}

void append_json_string(std::string& out, const char* s) {
  if (s)
    append_json_string(out, std::string_view(s));
  else
    out += "null";
}

}  // namespace

extern "C" {

// The catalogue as JSON: {"cpus": [names, the default first], "pulldowns": [{"title": ...,
// "items": [{"label", "routine", "timing", "nominal_ms"}]}]}, the shell's QUIT! last in its
// pull-down with routine null.
EMSCRIPTEN_KEEPALIVE const char* vornaby_catalogue() {
  if (!catalogue_json.empty()) return catalogue_json.c_str();
  std::string& j = catalogue_json;
  j = "{\"cpus\":[";
  append_json_string(j, pc::default_cpu().name);
  for (const pc::CpuPreset& cpu : pc::cpu_presets()) {
    if (cpu.name == pc::default_cpu().name) continue;
    j += ',';
    append_json_string(j, cpu.name);
  }
  j += "],\"pulldowns\":[";
  bool first_pulldown = true;
  const auto pulldowns = effects::catalogue();
  for (std::size_t index = 0; index < pulldowns.size(); ++index) {
    const effects::Pulldown& p = pulldowns[index];
    j += first_pulldown ? "{\"title\":" : ",{\"title\":";
    first_pulldown = false;
    append_json_string(j, p.title);
    j += ",\"items\":[";
    bool first = true;
    for (const effects::Item& item : p.items) {
      j += first ? "{\"label\":" : ",{\"label\":";
      first = false;
      append_json_string(j, item.label);
      j += ",\"routine\":";
      append_json_string(j, item.routine ? item.routine_name : nullptr);
      j += ",\"timing\":";
      j += item.timing == effects::Timing::tone ? "\"tone\"" : "\"processor\"";
      j += ",\"nominal_ms\":" + std::to_string(item.nominal_ms) + "}";
    }
    if (index == shell::QuitItem::kPulldown) {
      j += ",{\"label\":";
      append_json_string(j, std::string(shell::QuitItem::kLabel).c_str());
      j += ",\"routine\":null,\"timing\":null,\"nominal_ms\":0}";
    }
    j += "]}";
  }
  j += "]}";
  return j.c_str();
}

// Renders the item at `pulldown`, `item` of the catalogue as a fresh demo run meets it, on
// the CPU preset `cpu`, heard through the speaker model `speaker` ("" for the defaults), into
// the buffers below; returns the sample count, -1 for an unknown preset, -2 for an unknown
// model, -4 for an item with no routine or none at all.
EMSCRIPTEN_KEEPALIVE int vornaby_render(int pulldown, int item, const char* cpu, const char* speaker) {
  const pc::CpuPreset* preset = web::cpu_or_default(cpu);
  if (!preset) return -1;
  const std::optional<dsp::SpeakerModel> model = web::speaker_or_default(speaker);
  if (!model) return -2;
  const auto pulldowns = effects::catalogue();
  if (pulldown < 0 || static_cast<std::size_t>(pulldown) >= pulldowns.size()) return -4;
  const auto items = pulldowns[static_cast<std::size_t>(pulldown)].items;
  if (item < 0 || static_cast<std::size_t>(item) >= items.size()) return -4;
  const effects::Routine routine = items[static_cast<std::size_t>(item)].routine;
  if (!routine) return -4;
  rendered = session::render_routine(routine, *preset, {.speaker = *model});
  return static_cast<int>(rendered.size());
}

// Room for an effect file's text of `size` bytes, for the worker to write it in; valid until
// the next call.
EMSCRIPTEN_KEEPALIVE char* vornaby_text_buffer(int size) {
  vfx_text.resize(static_cast<std::size_t>(std::max(1, size)));
  return vfx_text.data();
}

// Checks the effect file of `size` bytes at `text` as far as reading it goes, without running
// it: 0, or -5 with the fault in vornaby_fault.
EMSCRIPTEN_KEEPALIVE int vornaby_check_vfx(const char* text, int size) {
  const std::optional<web::EffectFault> found =
      web::check_effect_file({text, static_cast<std::size_t>(size)});
  fault = found ? found->text() : "";
  return found ? -5 : 0;
}

// Renders the effect file of `size` bytes at `text` as `vornaby render FILE` does, on the CPU
// preset `cpu` through the speaker model `speaker` ("" for the defaults), into the buffers
// below: the sample count, -1 and -2 as vornaby_render, or -5 for a fault of the file,
// its text in vornaby_fault.
EMSCRIPTEN_KEEPALIVE int vornaby_render_vfx(const char* text, int size, const char* cpu,
                                            const char* speaker) {
  const pc::CpuPreset* preset = web::cpu_or_default(cpu);
  if (!preset) return -1;
  const std::optional<dsp::SpeakerModel> model = web::speaker_or_default(speaker);
  if (!model) return -2;
  web::EffectRender r = web::render_effect_file({text, static_cast<std::size_t>(size)}, *preset, *model);
  fault = r.fault ? r.fault->text() : "";
  if (r.fault) return -5;
  rendered = std::move(r.samples);
  return static_cast<int>(rendered.size());
}

// The fault the last check or render of an effect file found: "LINE:COLUMN: message", or the
// message alone for a fault with no place.
EMSCRIPTEN_KEEPALIVE const char* vornaby_fault() { return fault.c_str(); }

// The last render: its float samples (48 kHz mono), and as a file (`flac` 1 for FLAC, 0 for
// WAV) made by vornaby_rendered_file, valid until the next call.
EMSCRIPTEN_KEEPALIVE const float* vornaby_rendered_samples() { return rendered.data(); }
EMSCRIPTEN_KEEPALIVE const std::uint8_t* vornaby_rendered_file(int flac) {
  rendered_file = flac ? web::flac_file(rendered) : web::wav_file(rendered);
  return rendered_file.data();
}
EMSCRIPTEN_KEEPALIVE int vornaby_rendered_file_size() { return static_cast<int>(rendered_file.size()); }

}  // extern "C"
