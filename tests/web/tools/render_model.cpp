// web_render_model NAME FILE CPU MODEL: the effect NAME rendered as `vornaby render` renders
// it, on the CPU preset CPU ("" the default), heard through the speaker model MODEL, into the
// WAV file FILE; the browser tests compare the catalogue's downloads with it.
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string>

#include "desktop/file_sink.h"
#include "dsp/speaker_model.h"
#include "program/effects/names.h"
#include "session/render.h"

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: web_render_model NAME FILE CPU MODEL\n");
    return 2;
  }
  const effects::Item* item = effects::find_item(argv[1]);
  const pc::CpuPreset* cpu = *argv[3] ? pc::find_cpu(argv[3]) : &pc::default_cpu();
  const std::optional<dsp::SpeakerModel> model = dsp::parse_speaker_model(argv[4]);
  if (!item || !item->routine || !cpu || !model) {
    std::fprintf(stderr, "web_render_model: no effect %s, CPU preset %s or speaker model %s\n", argv[1],
                 argv[3], argv[4]);
    return 2;
  }
  try {
    desktop::FileSink sink(argv[2]);
    session::render_routine(item->routine, sink, *cpu, {.speaker = *model});
    sink.close();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "web_render_model: %s\n", e.what());
    return 1;
  }
  return 0;
}
