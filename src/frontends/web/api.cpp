// SPDX-License-Identifier: GPL-3.0-or-later
// The C functions the demo's worker calls (exported to JavaScript; docs/web.md lists them): the
// demo's module, linked with ASYNCIFY.
#include <emscripten.h>

#include <array>
#include <memory>
#include <optional>

#include "dsp/speaker_model.h"
#include "frontends/web/keys.h"
#include "frontends/web/presets.h"
#include "frontends/web/web_host.h"
#include "program/shell/program.h"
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
// The pictures of the four quarters of the blink cycle (`pictures`, their rows from `first_row`
// on, `rows` of them) with their `ids` and times (web::Blink), for the page to show meanwhile.
EM_JS(void, page_blink,
      (const std::uint8_t* const* pictures, const int* ids, int width, int first_row, int rows,
       int next_quarter, double next_turn_ms, double quarter_ms),
      {
        const bands = [];
        for (let q = 0; q < 4; q++) {
          const at = HEAPU32[(pictures >> 2) + q] + first_row * width * 3;
          bands.push(HEAPU8.subarray(at, at + rows * width * 3));
        }
        Module.page.blink(bands, Array.from(HEAP32.subarray(ids >> 2, (ids >> 2) + 4)), width, first_row,
                          rows, next_quarter, next_turn_ms, quarter_ms);
      });
EM_JS(int, page_blink_quarter, (), { return Module.page.blinkQuarter(); });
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
  void blink(const web::Blink& b) override {
    std::array<const std::uint8_t*, 4> pictures{};
    for (std::size_t q = 0; q < 4; ++q) pictures[q] = b.turns.pictures[q]->rgb.data();
    page_blink(pictures.data(), b.turns.ids.data(), b.turns.pictures[0]->width, b.turns.first_row,
               b.turns.rows, b.next_quarter, b.next_turn_ms, b.quarter_ms);
  }
  int blink_quarter() override { return page_blink_quarter(); }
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

}  // namespace

extern "C" {

// Runs the demo on a machine with the CPU preset named `cpu` and heard through the speaker
// model named `speaker` ("" for the defaults) until the program ends; returns its exit
// status, -1 when no preset has that name, -2 when no model does. Asynchronous: call with
// {async: true}; it yields to the browser while it paces.
EMSCRIPTEN_KEEPALIVE int vornaby_run_demo(const char* cpu, const char* speaker) {
  const pc::CpuPreset* preset = web::cpu_or_default(cpu);
  if (!preset) return -1;
  const std::optional<dsp::SpeakerModel> model = web::speaker_or_default(speaker);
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

}  // extern "C"
