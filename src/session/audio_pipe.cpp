// SPDX-License-Identifier: GPL-3.0-or-later
// The audio pipe on the caller's thread, on its own, or with step workers beside it.
#include "session/audio_pipe.h"

#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <utility>

#include "dsp/format.h"

namespace session {

static_assert(dsp::kUnitsPerSample == pc::kUnitsPerSample48k, "audio and machine share one time unit");

// The edges of the caller's thread, handed to threads of the pipe's own in batches of many
// syncs, each rendered up to its last sync. `workers` threads work out the steps of each
// batch's edges (a dense tone spends most of its synthesis there), and the rendering thread
// adds them in order, renders and writes; without workers it adds the edges itself. A ring
// of kSlots batches bounds the memory: after the first batches nothing is allocated, and the
// caller waits when every slot is in use, which keeps the emulation at most kSlots batches
// ahead.
class AudioPipe::Handoff {
 public:
  // A thread that cannot start (too many, or no memory for its stack) stops those that did
  // and throws one line.
  Handoff(AudioPipe& pipe, unsigned workers) : pipe_(pipe), level_(pipe.synth_.level()) {
    workers_.reserve(workers);
    try {
      for (unsigned i = 0; i < workers; ++i) workers_.emplace_back([this] { step(); });
      renderer_ = std::thread([this] { render(); });
    } catch (const std::system_error& e) {
      stop_started();
      throw std::runtime_error("cannot start a thread: " + e.code().message());
    }
  }

  ~Handoff() { stop_started(); }

  // A sync: `edges`, the machine's list, holds every edge since the last sync; they are
  // rendered up to `until`. `last`: the end of the stream, handed over at once.
  void sync(std::vector<pc::VTime>& edges, pc::VTime until, bool last) {
    edges_.insert(edges_.end(), edges.begin(), edges.end());
    edges.clear();
    if (!last && ++syncs_ < kMaxSyncs && edges_.size() < kMaxEdges) return;
    std::unique_lock lock(mutex_);
    Batch& b = slots_[produced_ % kSlots];
    freed_.wait(lock, [&] { return b.state == State::free || failure_; });
    if (failure_) std::rethrow_exception(failure_);
    std::swap(edges_, b.edges);
    edges_.clear();
    syncs_ = 0;
    b.until = until;
    b.last = last;
    b.level = level_;
    level_ ^= (b.edges.size() & 1) != 0;
    b.state = workers_.empty() ? State::stepped : State::filled;
    ++produced_;
    (workers_.empty() ? stepped_ : filled_).notify_one();
  }

  // Waits until the end is rendered; throws what the rendering threw.
  void wait_for_end() {
    std::unique_lock lock(mutex_);
    freed_.wait(lock, [this] { return ended_ || failure_; });
    if (failure_) std::rethrow_exception(failure_);
  }

 private:
  static constexpr std::size_t kMaxSyncs = 64;
  static constexpr std::size_t kMaxEdges = 8'192;  // 64 KiB: under the size malloc maps on its own
  static constexpr std::size_t kSlots = 6;

  enum class State { free, filled, stepping, stepped };
  struct Batch {
    std::vector<pc::VTime> edges;
    pc::VTime until = 0;  // of its last sync
    bool last = false;
    bool level = false;  // the speaker's before the first edge
    dsp::StepBatch steps;
    State state = State::free;
  };

  void stop_started() {
    {
      const std::lock_guard lock(mutex_);
      stop_ = true;
      notify_all();
    }
    if (renderer_.joinable()) renderer_.join();
    for (std::thread& t : workers_) t.join();
  }

  // Under the lock: every thread looks again, to stop.
  void notify_all() {
    freed_.notify_all();
    filled_.notify_all();
    stepped_.notify_all();
  }

  // Runs `work` on a batch outside the lock; a failure stops every thread.
  template <class Work>
  bool run_unlocked(std::unique_lock<std::mutex>& lock, Work&& work) {
    lock.unlock();
    try {
      work();
    } catch (...) {
      lock.lock();
      failure_ = std::current_exception();
      notify_all();
      return false;
    }
    lock.lock();
    return true;
  }

  void step() {
    std::unique_lock lock(mutex_);
    for (;;) {
      filled_.wait(lock, [this] {
        return stop_ || failure_ || (taken_ < produced_ && slots_[taken_ % kSlots].state == State::filled);
      });
      if (stop_ || failure_) return;
      Batch& b = slots_[taken_++ % kSlots];
      b.state = State::stepping;
      if (!run_unlocked(lock, [&] { b.steps.add_edges(pipe_.origin_, b.edges, b.level); })) return;
      b.state = State::stepped;
      // The renderer takes the batches in order: this one may not be the one it waits for,
      // so each stepped batch wakes it.
      stepped_.notify_one();
    }
  }

  void render() {
    std::unique_lock lock(mutex_);
    for (;;) {
      Batch& b = slots_[rendered_ % kSlots];
      stepped_.wait(
          lock, [&] { return stop_ || failure_ || (rendered_ < produced_ && b.state == State::stepped); });
      if (stop_ || failure_) return;
      // The whole batch's steps at once, then its samples up to its last sync: the same
      // samples as sync by sync, since none of a later edge's taps reaches an earlier one.
      if (!run_unlocked(lock, [&] {
            if (b.last)
              pipe_.render_end(b.edges, b.steps, b.until);
            else
              pipe_.render(b.edges, b.steps, b.until);
          }))
        return;
      b.state = State::free;
      ++rendered_;
      if (b.last) ended_ = true;
      freed_.notify_one();
      if (ended_) return;
    }
  }

  AudioPipe& pipe_;
  std::vector<pc::VTime> edges_;  // the caller's, since the last batch
  std::size_t syncs_ = 0;         // since the last batch
  bool level_;                    // the caller's: the speaker's before edges_
  std::mutex mutex_;
  // Each thread sleeps on what it waits for: the caller on a free slot or the end, the
  // workers on a batch to step, the renderer on the next batch stepped.
  std::condition_variable freed_;
  std::condition_variable filled_;
  std::condition_variable stepped_;
  Batch slots_[kSlots];
  std::uint64_t produced_ = 0;  // batches handed over
  std::uint64_t taken_ = 0;     // by a worker
  std::uint64_t rendered_ = 0;
  bool stop_ = false;
  bool ended_ = false;
  std::exception_ptr failure_;
  std::vector<std::thread> workers_;  // last: they start once the rest is made
  std::thread renderer_;
};

AudioPipe::AudioPipe(pc::Machine& machine, dsp::SampleSink& sink, dsp::SpeakerStage stage, AudioThread thread)
    : machine_(machine),
      sink_(sink),
      origin_(machine.now()),
      synth_(origin_, machine.speaker_level(),
             stage.takes_level() ? dsp::SpeakerSynth::Output::level : dsp::SpeakerSynth::Output::high_passed),
      stage_(std::move(stage)) {
  if (stage_.takes_level())
    stage_.start_at(synth_.level() ? static_cast<float>(dsp::SpeakerSynth::kGain) : 0.0f);
  machine_.clear_edges();
  if (thread != AudioThread::caller)
    handoff_ = std::make_unique<Handoff>(*this, thread == AudioThread::steps ? 3 : 0);
}

AudioPipe::~AudioPipe() = default;

void AudioPipe::pump() {
  std::vector<pc::VTime>& edges = machine_.edges_until(machine_.now());
  if (handoff_) return handoff_->sync(edges, machine_.now(), false);
  render(edges, machine_.now());
  edges.clear();
}

bool AudioPipe::at_rest() {
  if (handoff_ || !machine_.speaker_steady() || !machine_.edges_until(machine_.now()).empty()) return false;
  const std::optional<float> value = synth_.resting_value();
  return value && stage_.at_rest(*value);
}

void AudioPipe::finish() {
  std::vector<pc::VTime>& edges = machine_.edges_until(machine_.now());
  if (handoff_) {
    handoff_->sync(edges, machine_.now(), true);
    return handoff_->wait_for_end();
  }
  render_end(edges, machine_.now());
  edges.clear();
}

void AudioPipe::render(std::span<const pc::VTime> edges, const dsp::StepBatch& steps, pc::VTime until) {
  synth_.add_edges(edges, steps);
  render(until);
}

void AudioPipe::render_end(std::span<const pc::VTime> edges, const dsp::StepBatch& steps, pc::VTime end) {
  synth_.add_edges(edges, steps);
  render_end(end);
}

void AudioPipe::render(std::span<const pc::VTime> edges, pc::VTime until) {
  synth_.add_edges(edges);
  render(until);
}

void AudioPipe::render_end(std::span<const pc::VTime> edges, pc::VTime end) {
  synth_.add_edges(edges);
  render_end(end);
}

void AudioPipe::render(pc::VTime until) {
  synth_.render_until(until, buffer_);
  if (stage_.passes_through()) return flush(buffer_);
  stage_.process(buffer_, heard_);
  buffer_.clear();
  flush(heard_);
}

void AudioPipe::render_end(pc::VTime end) {
  synth_.finish(end, buffer_);
  if (stage_.passes_through()) return flush(buffer_);
  stage_.process(buffer_, heard_);
  buffer_.clear();
  stage_.finish(heard_);
  flush(heard_);
}

void AudioPipe::flush(std::vector<float>& samples) {
  if (samples.empty()) return;
  sink_.write(samples);
  written_ += samples.size();
  samples.clear();
}

}  // namespace session
