// SPDX-License-Identifier: GPL-3.0-or-later
// vornaby render NAME -o FILE | render NAME... -o DIR | render --all -o DIR: effects written
// to WAV or FLAC files.
#include <malloc.h>
#include <sched.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "cli/commands.h"
#include "cli/effect_source.h"
#include "cli/global_options.h"
#include "cli/output_paths.h"
#include "cli/progress.h"
#include "cli/stop_signals.h"
#include "desktop/file_sink.h"
#include "desktop/signals.h"
#include "program/effects/names.h"
#include "session/printable.h"
#include "session/render.h"

namespace cli {

namespace {

namespace fs = std::filesystem;

struct RenderOptions {
  std::vector<std::string> names;
  bool all = false;
  std::string output;
  std::string format;      // empty: not given
  std::string jobs;        // as given
  unsigned job_count = 0;  // 0: the default
};

// Another job failed: this one stops at its next block, its file abandoned.
struct Cancelled {};

// One file to write.
struct Destination {
  std::string path;
  desktop::AudioFormat format;
};

// Returns the samples the loudspeaker stage held at full scale. A WAV file that cannot be
// gone back in (a pipe) gets its length first: the sound is made in memory before (an effect
// lasts seconds).
std::uint64_t render_to(const Effect& effect, const Destination& to, const GlobalValues& g,
                        const std::atomic<bool>& cancelled, session::AudioThread thread) {
  desktop::FileSink sink(to.path, to.format, desktop::FileSink::WavLength::told_first);
  const session::Hearing hearing{.speaker = g.speaker,
                                 .volume_db = g.volume_db,
                                 .on_sync =
                                     [&cancelled] {
                                       desktop::throw_if_stopped();
                                       if (cancelled.load(std::memory_order_relaxed)) throw Cancelled{};
                                     },
                                 .thread = thread};
  std::uint64_t clipped = 0;
  if (sink.needs_length()) {
    dsp::MemorySink memory;
    clipped = session::render_routine(effect.routine, memory, *g.cpu, hearing).clipped;
    sink.set_length(memory.samples().size());
    sink.write(memory.samples());
  } else {
    clipped = session::render_routine(effect.routine, sink, *g.cpu, hearing).clipped;
  }
  sink.close();
  return clipped;
}

unsigned cores_available() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) return static_cast<unsigned>(std::max(1, CPU_COUNT(&set)));
  return std::max(1u, std::thread::hardware_concurrency());
}

unsigned jobs_of(const std::string& text) {
  unsigned jobs = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), jobs);
  if (ec != std::errc{} || end != text.data() + text.size() || jobs == 0)
    throw UsageError("--jobs " + session::quoted(text) + " is not a number of jobs, 1 or more");
  return jobs;
}

// The renders of one command, up to `jobs` at a time, the longest first so that none is left
// to run alone at the end. The first failure or stop signal stops the rest; a file not
// finished is removed.
class RenderJobs {
 public:
  RenderJobs(const std::vector<Effect>& items, const std::vector<Destination>& paths,
             const GlobalValues& values, Progress& progress)
      : items_(items), paths_(paths), values_(values), progress_(progress), order_(items.size()) {
    for (std::size_t i = 0; i < order_.size(); ++i) order_[i] = i;
    std::stable_sort(order_.begin(), order_.end(),
                     [&](std::size_t a, std::size_t b) { return items[a].weight > items[b].weight; });
  }

  // Returns the exit status, after one line on stderr for a failure.
  int run(unsigned jobs, bool show_progress) {
    show_ = show_progress;
    // The longest render's sound takes a thread of its own where there are three cores or
    // more (or two for one file), and three more work out its steps from eight (or five for
    // one file). They come on top of the jobs, which keep a core each: they wait, asleep,
    // for the emulation as often as they work, and they end with that render, its cores
    // going back to the jobs. A lighter render is quicker on its one thread than handed
    // around.
    const bool heavy = !order_.empty() && items_[order_[0]].weight >= kThreadsWeight;
    const std::size_t helpers = !heavy               ? 0
                                : items_.size() == 1 ? jobs - 1
                                                     : (jobs > 2 ? 1 : 0) + (jobs >= 8 ? 3 : 0);
    longest_thread_ = helpers >= 4   ? session::AudioThread::steps
                      : helpers >= 1 ? session::AudioThread::own
                                     : session::AudioThread::caller;
    std::vector<std::thread> threads;
    const std::size_t extra = std::min<std::size_t>(jobs, items_.size()) - 1;
    threads.reserve(extra);
    try {
      for (std::size_t i = 0; i < extra; ++i) threads.emplace_back([this] { work(); });
    } catch (const std::system_error& e) {
      stop(0, "cannot start a thread: " + e.code().message());
    }
    work();
    for (std::thread& t : threads) t.join();
    progress_.clear();
    if (signal_ != 0) return 128 + signal_;
    if (!error_.empty()) {
      std::fprintf(stderr, "vornaby: %s\n", error_.c_str());
      return 1;
    }
    return 0;
  }
  std::uint64_t clipped() const { return clipped_; }

 private:
  // fx_stronger's weight (1.3 million) gains from threads of its own; fx_error's (0.5
  // million), with few edges, takes half as long again with them.
  static constexpr std::uint64_t kThreadsWeight = 1'000'000;

  void work() {
    for (;;) {
      const std::size_t n = next_.fetch_add(1);
      if (n >= order_.size() || cancelled_.load()) return;
      const std::size_t i = order_[n];
      if (show_) {
        // The line names the render begun last, its place in the order its count.
        const std::lock_guard lock(mutex_);
        if (n + 1 > place_) {
          place_ = n + 1;
          shown_ = items_[i].name;
        }
        progress_.show(shown_, place_, finished_);
      }
      try {
        const std::uint64_t clipped = render_to(items_[i], paths_[i], values_, cancelled_,
                                                n == 0 ? longest_thread_ : session::AudioThread::caller);
        const std::lock_guard lock(mutex_);
        clipped_ += clipped;
        ++finished_;
        if (show_) progress_.show(shown_, place_, finished_);
      } catch (const Cancelled&) {
        return;
      } catch (const desktop::Interrupted& e) {
        stop(e.signal, {});
        return;
      } catch (const std::bad_alloc&) {
        stop(0, "out of memory");
        return;
      } catch (const std::exception& e) {
        // Whatever a job meets ends the others and the command with one line, never the
        // process from its thread.
        stop(0, e.what());
        return;
      }
    }
  }

  void stop(int signal, std::string error) {
    const std::lock_guard lock(mutex_);
    if (!cancelled_.exchange(true)) {
      signal_ = signal;
      error_ = std::move(error);
    }
  }

  const std::vector<Effect>& items_;
  const std::vector<Destination>& paths_;
  const GlobalValues& values_;
  Progress& progress_;
  std::vector<std::size_t> order_;
  bool show_ = false;
  // The longest render bounds the wall time: its sound is made on a second core, beside its
  // emulation.
  session::AudioThread longest_thread_ = session::AudioThread::caller;
  std::atomic<std::size_t> next_{0};
  std::atomic<bool> cancelled_{false};
  std::mutex mutex_;
  std::size_t finished_ = 0;
  std::size_t place_ = 0;  // of the render begun last, from 1
  std::string shown_;      // its name
  std::uint64_t clipped_ = 0;
  int signal_ = 0;
  std::string error_;
};

// Where each effect goes: into the folder `o.output` under its routine's name (an effect
// file's own name, for one), or, for one effect and a name that is not a folder, into that
// file.
std::vector<Destination> destinations(const RenderOptions& o, const std::vector<Effect>& items,
                                      bool& to_folder) {
  const std::string* format = o.format.empty() ? nullptr : &o.format;
  std::error_code ec;
  to_folder = items.size() > 1 || o.all || fs::is_directory(o.output, ec) || o.output.ends_with('/');
  if (!to_folder) return {{o.output, require_audio_name("-o", o.output, format, desktop::AudioFormat::wav)}};
  if (names_stream(o.output) || (fs::exists(o.output, ec) && !fs::is_directory(o.output, ec)))
    throw UsageError("-o " + session::quoted(o.output) + " is not a folder; several effects need one");
  // A folder to be made under an audio file's name is a file name mistaken.
  if (const auto type = audio_type(o.output); type && !fs::exists(o.output, ec))
    throw UsageError("-o " + session::quoted(o.output) + " is a ." + *type +
                     " name; several effects need a folder");
  const std::string extension = format ? *format : "wav";
  std::vector<Destination> paths;
  std::vector<Output> outputs;
  for (std::size_t i = 0; i < items.size(); ++i) {
    paths.push_back({(fs::path(o.output) / (items[i].file_stem + "." + extension)).string(),
                     extension == "wav" ? desktop::AudioFormat::wav : desktop::AudioFormat::flac});
    outputs.push_back({session::quoted(o.all ? items[i].file_stem : o.names[i]), paths.back().path});
  }
  require_distinct(outputs);
  return paths;
}

int render(const RenderOptions& o, const GlobalOptions& globals) {
  std::vector<Effect> items;
  if (o.all) {
    for (const effects::Item* item : effects::routine_items()) items.push_back(item_effect(*item));
  } else if (!resolve_effects(o.names, *globals.values().cpu, items)) {
    return 2;
  }
  const unsigned jobs = o.job_count != 0 ? o.job_count : cores_available();
  bool to_folder = false;
  const std::vector<Destination> paths = destinations(o, items, to_folder);
  StopBetweenBlocks stop;
  if (to_folder) {
    std::error_code ec;
    fs::create_directories(o.output, ec);
    if (ec) {
      std::fprintf(stderr, "vornaby: cannot make the folder %s: %s\n", session::printable(o.output).c_str(),
                   ec.message().c_str());
      return 1;
    }
  }
  // Each thread's heap gets 16 MiB of room at once, holds its large blocks too and keeps what
  // it frees: growing a heap, mapping a block or giving pages back changes the process's
  // memory map, which stalls every other thread's page faults, and pages given back fault in
  // again for the next file.
  mallopt(M_TOP_PAD, 16 << 20);
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  Progress progress(STDERR_FILENO, items.size());
  RenderJobs work(items, paths, globals.values(), progress);
  const int status = work.run(jobs, to_folder);
  if (status == 0) globals.report_clipping(work.clipped());
  return status;
}

}  // namespace

void add_render(CLI::App& cli, Command& chosen, GlobalOptions& globals) {
  auto o = std::make_shared<RenderOptions>();
  CLI::App* cmd = cli.add_subcommand("render", "Write effects to WAV or FLAC files (48 kHz, 16-bit, mono)");
  CLI::Option* names =
      cmd->add_option("NAME", o->names, "Routines (swanson), labels (SwansoN) or effect files (FILE.vfx)");
  CLI::Option* all = cmd->add_flag("--all", o->all, "Every routine, one file each, named after it");
  names->excludes(all);
  cmd->add_option(
         "-o,--output", o->output,
         "One name: the file (.wav or .flac), or an existing folder to write it into under its "
         "routine's (or effect file's) name; several names or --all: the folder for them, made if need be")
      ->required();
  cmd->add_option("--format", o->format,
                  "File type in a folder (wav when not given); a file's name must agree")
      ->check(CLI::IsMember({"wav", "flac"}));
  cmd->add_option("-j,--jobs", o->jobs,
                  "Render up to N files at once (default: one for each core the process may use)")
      ->option_text("N");
  globals.add_to(*cmd, kRunsMachine | kMakesSound);
  cmd->callback([&chosen, &globals, cmd, o] {
    if (o->names.empty() && !o->all) throw CLI::RequiredError("NAME or --all");
    require_name("-o", o->output);
    if (cmd->count("--jobs") > 0) o->job_count = jobs_of(o->jobs);
    chosen = [&globals, o] { return render(*o, globals); };
  });
}

}  // namespace cli
