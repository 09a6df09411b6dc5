// SPDX-License-Identifier: GPL-3.0-or-later
// The C functions the page's workers call (exported to JavaScript; docs/web.md lists them).
#include <emscripten.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dsp/speaker_model.h"
#include "frontends/web/keys.h"
#include "frontends/web/sound_file.h"
#include "frontends/web/web_host.h"
#include "pc/cpu_preset.h"
#include "program/effects/catalogue.h"
#include "program/shell/program.h"
#include "program/shell/shell.h"
#include "session/render.h"
#include "session/session.h"

// The page side, in the JavaScript object the worker passes as Module.page.
EM_JS(void, page_write_samples, (const float* samples, int count),
      { Module.page.writeSamples(HEAPF32.subarray(samples >> 2, (samples >> 2) + count)); });
EM_JS(double, page_samples_played, (), { return Module.page.samplesPlayed(); });
EM_JS(double, page_lead_samples, (), { return Module.page.leadSamples(); });
EM_JS(double, page_now_ms, (), { return Module.page.nowMs(); });
EM_JS(void, page_show, (const std::uint8_t* rgb, int width, int height, int first_row, int rows), {
  Module.page.show(HEAPU8.subarray(rgb + first_row * width * 3, rgb + (first_row + rows) * width * 3), width,
                   height, first_row, rows);
});
// Gives the browser up to `ms` milliseconds: the worklet's next report or a key ends the wait
// sooner (Module.page.wait's promise).
EM_ASYNC_JS(void, page_wait, (double ms), { await Module.page.wait(ms); });

namespace {

class JsPage final : public web::Page {
 public:
  void write_samples(std::span<const float> samples) override {
    page_write_samples(samples.data(), static_cast<int>(samples.size()));
  }
  std::uint64_t samples_played() override { return static_cast<std::uint64_t>(page_samples_played()); }
  std::uint64_t lead_samples() override { return static_cast<std::uint64_t>(page_lead_samples()); }
  void wait(double ms) override { page_wait(ms); }
  double now_ms() override { return page_now_ms(); }
  void show(const vga::Frame& picture, int first_row, int rows) override {
    page_show(picture.rgb.data(), picture.width, picture.height, first_row, rows);
  }
};

// One demo run.
struct DemoRun {
  explicit DemoRun(const pc::CpuPreset& cpu) : session(cpu), host(page) {}
  session::Session session;
  JsPage page;
  web::WebHost host;
  bool running = true;
};

std::unique_ptr<DemoRun> demo;
std::vector<float> rendered;
std::vector<std::uint8_t> rendered_file;
std::string catalogue_json;

const pc::CpuPreset* cpu_or_default(const char* name) {
  return name && *name ? pc::find_cpu(name) : &pc::default_cpu();
}

// The cone unless named otherwise, as natively.
std::optional<dsp::SpeakerModel> speaker_or_default(const char* name) {
  return name && *name ? dsp::parse_speaker_model(name) : dsp::SpeakerModel::cone;
}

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

// Runs the demo on a machine with the CPU preset named `cpu` and heard through the speaker
// model named `speaker` ("" for the defaults) until the program ends; returns its exit
// status, -1 when no preset has that name, -2 when no model does. Asynchronous: call with
// {async: true}; it yields to the browser while it paces.
EMSCRIPTEN_KEEPALIVE int vornaby_run_demo(const char* cpu, const char* speaker) {
  const pc::CpuPreset* preset = cpu_or_default(cpu);
  if (!preset) return -1;
  const std::optional<dsp::SpeakerModel> model = speaker_or_default(speaker);
  if (!model) return -2;
  demo = std::make_unique<DemoRun>(*preset);
  demo->session.sound_to(demo->host, dsp::SpeakerStage(*model));
  demo->session.attach(demo->host);
  const int status = demo->session.run(shell::demo);
  demo->running = false;
  demo->host.show(demo->session.machine());  // the farewell screen as the program left it
  return status;
}

// A key pressed on the page (see web::bios_key for `name` and `modifiers`); returns the BIOS
// code handed to the running demo, 0 when the key has none or no demo runs.
EMSCRIPTEN_KEEPALIVE int vornaby_key(const char* name, unsigned modifiers) {
  const std::uint16_t code = web::bios_key(name, modifiers);
  if (code == 0 || !demo || !demo->running) return 0;
  demo->host.press(code);
  return code;
}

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
// model, -3 while a demo runs in this module (they share the program's variables), -4 for an
// item with no routine or none at all.
EMSCRIPTEN_KEEPALIVE int vornaby_render(int pulldown, int item, const char* cpu, const char* speaker) {
  if (demo && demo->running) return -3;
  const pc::CpuPreset* preset = cpu_or_default(cpu);
  if (!preset) return -1;
  const std::optional<dsp::SpeakerModel> model = speaker_or_default(speaker);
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

// The last render: its float samples (48 kHz mono), and as a file (`flac` 1 for FLAC, 0 for
// WAV) made by vornaby_rendered_file, valid until the next call.
EMSCRIPTEN_KEEPALIVE const float* vornaby_rendered_samples() { return rendered.data(); }
EMSCRIPTEN_KEEPALIVE const std::uint8_t* vornaby_rendered_file(int flac) {
  rendered_file = flac ? web::flac_file(rendered) : web::wav_file(rendered);
  return rendered_file.data();
}
EMSCRIPTEN_KEEPALIVE int vornaby_rendered_file_size() { return static_cast<int>(rendered_file.size()); }

}  // extern "C"
