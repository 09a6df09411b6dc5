#include "session/render.h"

#include "pc/replay.h"
#include "program/shell/program.h"
#include "session/keyless_host.h"
#include "session/session.h"

namespace session {

namespace {

void nothing() {}

template <typename Trace>
void replay_to(Trace& trace, dsp::SampleSink& sink, const std::function<void()>& on_sync) {
  Session session;
  session.sound_to(sink);
  KeylessHost host(on_sync ? on_sync : nothing);
  session.attach(host);
  session.run([&] { pc::replay(trace, session.machine()); });
}

}  // namespace

pc::VTime render_routine(effects::Routine routine, dsp::SampleSink& sink, const pc::CpuPreset& cpu,
                         const std::function<void()>& on_sync) {
  Session session(cpu);
  shell::start_up();
  session.sound_to(sink);
  KeylessHost host(on_sync ? on_sync : nothing);
  session.attach(host);
  const pc::VTime start = session.machine().now();
  session.run(routine);
  return session.machine().now() - start;
}

std::vector<float> render_routine(effects::Routine routine, const pc::CpuPreset& cpu) {
  dsp::MemorySink memory;
  render_routine(routine, memory, cpu);
  return memory.take();
}

void render_trace(const pc::ParsedTrace& trace, dsp::SampleSink& sink, const std::function<void()>& on_sync) {
  replay_to(trace, sink, on_sync);
}

void render_trace(pc::TraceReader& trace, dsp::SampleSink& sink, const std::function<void()>& on_sync) {
  replay_to(trace, sink, on_sync);
}

}  // namespace session
