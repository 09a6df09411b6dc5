// SPDX-License-Identifier: GPL-3.0-or-later
#include "session/audio_pipe.h"

#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>

#include "dsp/format.h"

namespace session {

static_assert(dsp::kUnitsPerSample == pc::kUnitsPerSample48k, "audio and machine share one time unit");

// The edges and sync times of the caller's thread, handed to the pipe's own in batches of
// many syncs: a batch is the machine's edge list itself, swapped for an empty one (never
// copied), with the list's length and the time at each sync. Three lists take turns (the
// machine's, the one handed over, the one being rendered), so that after the first batches
// nothing is allocated; the caller waits when the one handed over is not yet taken, which
// bounds the memory and keeps the two threads at most two batches apart.
class AudioPipe::Handoff {
 public:
  explicit Handoff(AudioPipe& pipe) : pipe_(pipe), thread_([this] { work(); }) {}

  ~Handoff() {
    {
      const std::lock_guard lock(mutex_);
      stop_ = true;
    }
    cv_.notify_all();
    thread_.join();
  }

  // A sync: `edges`, the machine's list, holds every edge since the last batch; they are
  // rendered up to `until`. `last`: the end of the stream, handed over at once.
  void sync(std::vector<pc::VTime>& edges, pc::VTime until, bool last) {
    edges_.insert(edges_.end(), edges.begin(), edges.end());
    edges.clear();
    syncs_.push_back({edges_.size(), until});
    if (!last && syncs_.size() < kMaxSyncs && edges_.size() < kMaxEdges) return;
    std::unique_lock lock(mutex_);
    cv_.wait(lock, [this] { return !handed_ || failure_; });
    if (failure_) std::rethrow_exception(failure_);
    std::swap(edges_, handed_edges_);
    std::swap(syncs_, handed_syncs_);
    handed_ = true;
    last_ = last;
    cv_.notify_all();
  }

  // Waits until the end is rendered; throws what the rendering threw.
  void wait_for_end() {
    std::unique_lock lock(mutex_);
    cv_.wait(lock, [this] { return ended_ || failure_; });
    if (failure_) std::rethrow_exception(failure_);
  }

 private:
  static constexpr std::size_t kMaxSyncs = 64;
  static constexpr std::size_t kMaxEdges = 8'192;  // 64 KiB: under the size malloc maps on its own

  struct Sync {
    std::size_t edges;  // the list's length at the sync
    pc::VTime until;
  };

  void work() {
    std::vector<pc::VTime> edges;
    std::vector<Sync> syncs;
    for (;;) {
      bool last = false;
      {
        std::unique_lock lock(mutex_);
        edges.clear();
        syncs.clear();
        cv_.wait(lock, [this] { return stop_ || handed_; });
        if (stop_) return;
        std::swap(edges, handed_edges_);
        std::swap(syncs, handed_syncs_);
        handed_ = false;
        last = last_;
      }
      cv_.notify_all();
      try {
        std::size_t from = 0;
        for (std::size_t i = 0; i < syncs.size(); ++i) {
          const std::span<const pc::VTime> these(edges.data() + from, syncs[i].edges - from);
          from = syncs[i].edges;
          if (last && i + 1 == syncs.size())
            pipe_.render_end(these, syncs[i].until);
          else
            pipe_.render(these, syncs[i].until);
        }
      } catch (...) {
        const std::lock_guard lock(mutex_);
        failure_ = std::current_exception();
        cv_.notify_all();
        return;
      }
      if (last) {
        const std::lock_guard lock(mutex_);
        ended_ = true;
        cv_.notify_all();
        return;
      }
    }
  }

  AudioPipe& pipe_;
  std::vector<pc::VTime> edges_;  // the caller's, since the last batch
  std::vector<Sync> syncs_;
  std::mutex mutex_;
  std::condition_variable cv_;  // any change below
  std::vector<pc::VTime> handed_edges_;
  std::vector<Sync> handed_syncs_;
  bool handed_ = false;  // a batch waits to be taken
  bool last_ = false;    // it ends the stream
  bool stop_ = false;
  bool ended_ = false;
  std::exception_ptr failure_;
  std::thread thread_;  // last: it starts once the rest is made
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
  if (thread == AudioThread::own) handoff_ = std::make_unique<Handoff>(*this);
}

AudioPipe::~AudioPipe() = default;

void AudioPipe::pump() {
  std::vector<pc::VTime>& edges = machine_.edges_until(machine_.now());
  if (handoff_) return handoff_->sync(edges, machine_.now(), false);
  render(edges, machine_.now());
  edges.clear();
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

void AudioPipe::render(std::span<const pc::VTime> edges, pc::VTime until) {
  synth_.add_edges(edges);
  synth_.render_until(until, buffer_);
  if (stage_.passes_through()) return flush(buffer_);
  stage_.process(buffer_, heard_);
  buffer_.clear();
  flush(heard_);
}

void AudioPipe::render_end(std::span<const pc::VTime> edges, pc::VTime end) {
  synth_.add_edges(edges);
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
