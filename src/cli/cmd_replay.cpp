// SPDX-License-Identifier: GPL-3.0-or-later
// vornaby replay TRACE -o OUT: renders a recorded port trace to an audio file through the
// same machine and synthesis as a live run.
#include <CLI/CLI.hpp>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "cli/commands.h"
#include "cli/global_options.h"
#include "cli/output_paths.h"
#include "cli/stop_signals.h"
#include "desktop/file_sink.h"
#include "pc/trace_reader.h"
#include "session/printable.h"
#include "session/render.h"

namespace cli {

namespace {

int replay_command(const std::string& trace_path, const std::string& out_path, desktop::AudioFormat format,
                   const GlobalOptions& globals) {
  std::ifstream in;
  // A folder opens as a file would, and fails only at its first read.
  if (std::error_code ec; std::filesystem::is_directory(trace_path, ec))
    errno = EISDIR;
  else
    in.open(trace_path, std::ios::binary);
  if (!in.is_open()) {
    std::fprintf(stderr, "vornaby: cannot read %s: %s\n", session::printable(trace_path).c_str(),
                 std::strerror(errno));
    return 1;
  }
  StopBetweenBlocks stop;
  try {
    // The trace is read as the sound is made, so its length costs no memory; a fault found
    // on the way abandons the file.
    pc::TraceReader trace(in);
    desktop::FileSink sink(out_path, format);
    const GlobalValues& g = globals.values();
    const session::Rendered rendered = session::render_trace(
        trace, sink, {.speaker = g.speaker, .volume_db = g.volume_db, .on_sync = desktop::throw_if_stopped});
    sink.close();
    globals.report_clipping(rendered.clipped);
  } catch (const desktop::Interrupted& e) {
    return e.exit_status();
  } catch (const pc::TraceFormatError& e) {
    std::fprintf(stderr, "vornaby: %s: %s\n", session::printable(trace_path).c_str(), e.what());
    return 1;
  } catch (const std::ios_base::failure& e) {
    std::fprintf(stderr, "vornaby: cannot read %s: %s\n", session::printable(trace_path).c_str(),
                 e.code().message().c_str());
    return 1;
  } catch (const std::runtime_error& e) {
    std::fprintf(stderr, "vornaby: %s\n", e.what());
    return 1;
  }
  return 0;
}

}  // namespace

void add_replay(CLI::App& cli, Command& chosen, GlobalOptions& globals) {
  CLI::App* sub =
      cli.add_subcommand("replay", "Render a port trace (docs/trace-format.md) to a WAV or FLAC file");
  auto trace = std::make_shared<std::string>();
  auto out = std::make_shared<std::string>();
  auto format = std::make_shared<desktop::AudioFormat>(desktop::AudioFormat::flac);
  sub->add_option("TRACE", *trace, "Trace file in the vornaby-trace text form")->required();
  sub->add_option("-o,--output", *out, "Audio file to write: .wav or .flac")->required();
  globals.add_to(*sub, kMakesSound);
  sub->callback([&chosen, &globals, trace, out, format] {
    require_name("TRACE", *trace);
    // Standard output takes FLAC: a WAV file's length would be needed before the trace is read.
    *format = require_audio_name("-o", *out, nullptr, desktop::AudioFormat::flac);
    chosen = [&globals, trace, out, format] { return replay_command(*trace, *out, *format, globals); };
  });
}

}  // namespace cli
