// SPDX-License-Identifier: GPL-3.0-or-later
// DeviceSink: the sound card's callback, the ring it plays from, underruns and rest.
#include "desktop/device_sink.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>

#include "desktop/muted_stderr.h"
#include "desktop/sdl_audio_api.h"
#include "dsp/format.h"

namespace desktop {

namespace {

constexpr auto kMinSleep = std::chrono::milliseconds(1);
constexpr auto kPlayOut = std::chrono::milliseconds(250);
// A wait for the callback looks at the device again after this long: a lost device posts no more.
constexpr std::uint32_t kWakeTimeoutMs = 20;

}  // namespace

DeviceSink::DeviceSink() {
  const SdlAudioApi& sdl = sdl_audio();
  MutedStderr muted;
  // SDL would take SIGINT and SIGTERM for a quit event nobody reads: the program's own
  // handlers stop it.
  sdl.set_hint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (sdl.init_subsystem(SDL_INIT_AUDIO) != 0)
    throw std::runtime_error(std::string("no sound card: ") + sdl.get_error());
  taken_ = sdl.create_semaphore(0);
  if (taken_ == nullptr) {
    const std::string reason = sdl.get_error();
    sdl.quit_subsystem(SDL_INIT_AUDIO);
    throw std::runtime_error("no sound card: " + reason);
  }
  SDL_AudioSpec want{}, have{};
  want.freq = dsp::kSampleRate;
  want.format = AUDIO_F32SYS;
  want.channels = 1;
  want.samples = 256;  // 5.3 ms per callback
  want.callback = &DeviceSink::pull;
  want.userdata = this;
  device_ = sdl.open_audio_device(nullptr, 0, &want, &have, 0);
  if (device_ == 0) {
    const std::string reason = sdl.get_error();
    sdl.destroy_semaphore(taken_);
    sdl.quit_subsystem(SDL_INIT_AUDIO);
    throw std::runtime_error("no sound card: " + reason);
  }
  period_ = have.samples;
  sdl.pause_audio_device(device_, 0);
}

DeviceSink::~DeviceSink() { shut(); }

void DeviceSink::pull(void* self, std::uint8_t* stream, int bytes) {
  auto& sink = *static_cast<DeviceSink*>(self);
  const std::span out(reinterpret_cast<float*>(stream), static_cast<std::size_t>(bytes) / sizeof(float));
  RestState state = sink.rest_.load(std::memory_order_acquire);
  const std::size_t n = sink.ring_.peek(out);
  // Waking from rest, a ring short of a period that holds a sound has the start of it, the
  // rest still being written: it waits for the next period whole rather than play with a
  // hole. The silence played meanwhile is a delay: none of the program's samples, played
  // or to come.
  if (state == RestState::waking && n < out.size() &&
      !std::all_of(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(n),
                   [](float s) { return s == 0.0f; })) {
    std::fill(out.begin(), out.end(), 0.0f);
    if (sdl_audio().sem_value(sink.taken_) == 0) sdl_audio().sem_post(sink.taken_);
    return;
  }
  sink.ring_.skip(n);
  // Waking, and a whole period taken: the program's samples are the card's again, unless the
  // program went back to rest meanwhile.
  if (state == RestState::waking && n == out.size())
    sink.rest_.compare_exchange_strong(state, RestState::playing, std::memory_order_acq_rel);
  if (sink.armed_.load(std::memory_order_acquire)) sink.stamp_first_sound(out.first(n));
  // sem_post underneath: no lock, and a wake for the program thread only when it waits.
  if (sdl_audio().sem_value(sink.taken_) == 0) sdl_audio().sem_post(sink.taken_);
  if (n == out.size()) return;
  std::fill(out.begin() + static_cast<std::ptrdiff_t>(n), out.end(), 0.0f);
  if (state != RestState::playing)
    sink.filled_.fetch_add(out.size() - n, std::memory_order_release);
  else if (sink.counting_.load(std::memory_order_relaxed))
    sink.underruns_.fetch_add(1, std::memory_order_relaxed);
}

void DeviceSink::stamp_first_sound(std::span<const float> popped) {
  if (std::all_of(popped.begin(), popped.end(), [](float s) { return s == 0.0f; })) return;
  armed_.store(false, std::memory_order_relaxed);
  first_sound_ns_.store(std::chrono::steady_clock::now().time_since_epoch().count(),
                        std::memory_order_release);
}

bool DeviceSink::lost() const {
  return device_ == 0 || sdl_audio().get_audio_device_status(device_) == SDL_AUDIO_STOPPED;
}

void DeviceSink::wait_until_played(std::uint64_t samples) const {
  while (played() < samples && !lost()) sdl_audio().sem_wait_timeout(taken_, kWakeTimeoutMs);
}

void DeviceSink::wait_until_taken(std::uint64_t samples) const {
  while (ring_.popped() < samples && !lost()) sdl_audio().sem_wait_timeout(taken_, kWakeTimeoutMs);
}

std::span<const float> DeviceSink::skip_played(std::span<const float> samples) {
  const std::uint64_t owed =
      filled_.load(std::memory_order_acquire) - forgiven_.load(std::memory_order_relaxed) - dropped_;
  if (owed == 0) return samples;
  const std::size_t most = static_cast<std::size_t>(std::min<std::uint64_t>(owed, samples.size()));
  std::size_t silent = 0;
  while (silent < most && samples[silent] == 0.0f) ++silent;
  dropped_ += silent;
  if (silent < most) forgiven_.fetch_add(owed - silent, std::memory_order_relaxed);
  return samples.subspan(silent);
}

void DeviceSink::write(std::span<const float> samples) {
  if (samples.empty() || lost()) return;
  samples = skip_played(samples);
  if (samples.empty()) return;
  for (;;) {
    samples = samples.subspan(ring_.push(samples));
    // The stream starts once a period is queued; a callback before that finds it short by design.
    if (!counting_.load(std::memory_order_relaxed) && queued() >= period_)
      counting_.store(true, std::memory_order_relaxed);
    if (samples.empty() || lost()) return;
    wait_until_taken(written() + std::min(samples.size(), ring_.capacity()) - ring_.capacity());
  }
}

void DeviceSink::close() {
  if (device_ == 0) return;
  counting_.store(false, std::memory_order_relaxed);
  rest(false);  // the last samples play, however few
  const auto deadline = std::chrono::steady_clock::now() + kPlayOut;
  while (queued() > 0 && !lost() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::max<std::chrono::nanoseconds>(dsp::duration_of(queued()), kMinSleep));
  shut();
}

void DeviceSink::shut() {
  if (device_ == 0) return;
  sdl_audio().close_audio_device(device_);
  sdl_audio().destroy_semaphore(taken_);
  sdl_audio().quit_subsystem(SDL_INIT_AUDIO);
  device_ = 0;
  taken_ = nullptr;
}

}  // namespace desktop
