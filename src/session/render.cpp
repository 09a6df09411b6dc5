// SPDX-License-Identifier: GPL-3.0-or-later
// Rendering a routine, or a trace, into samples.
#include "session/render.h"

#include "pc/replay.h"
#include "program/shell/program.h"
#include "session/keyless_host.h"
#include "session/session.h"

namespace session {

namespace {

// Runs `program` in `session` with the sound going to `sink` as `hearing` says.
Rendered render(Session& session, const std::function<void()>& program, dsp::SampleSink& sink,
                const Hearing& hearing) {
  session.sound_to(sink, dsp::SpeakerStage(hearing.speaker, hearing.volume_db), hearing.thread);
  KeylessHost host(hearing.on_sync ? hearing.on_sync : [] {});
  session.attach(host);
  const pc::VTime start = session.machine().now();
  session.run(program);
  return {session.machine().now() - start, session.clipped()};
}

}  // namespace

Rendered render_routine(const std::function<void()>& routine, dsp::SampleSink& sink, const pc::CpuPreset& cpu,
                        const Hearing& hearing) {
  Session session(cpu);
  shell::start_up();
  return render(session, routine, sink, hearing);
}

std::vector<float> render_routine(const std::function<void()>& routine, const pc::CpuPreset& cpu,
                                  const Hearing& hearing) {
  dsp::MemorySink memory;
  render_routine(routine, memory, cpu, hearing);
  return memory.take();
}

Rendered render_trace(const pc::ParsedTrace& trace, dsp::SampleSink& sink, const Hearing& hearing) {
  Session session;
  return render(
      session, [&] { pc::replay(trace, session.machine()); }, sink, hearing);
}

Rendered render_trace(pc::TraceReader& trace, dsp::SampleSink& sink, const Hearing& hearing) {
  Session session;
  return render(
      session, [&] { pc::replay(trace, session.machine()); }, sink, hearing);
}

}  // namespace session
