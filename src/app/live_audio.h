#pragma once
#include <memory>
#include <string>

#include "app/audio_pipe.h"
#include "audio/device_sink.h"
#include "audio/pacer.h"
#include "pc/machine.h"

namespace app {

// The sound of a live run: the speaker drained to the sound card at every sync and the run
// paced against it. Without a card, or once it goes away, the run goes on silent, paced by
// the host clock, and notice() says why. The card opens at the first sync, which can take
// longer than drawing the first frame; the samples made before it are played from there.
class LiveAudio {
 public:
  explicit LiveAudio(pc::Machine& machine);
  LiveAudio(const LiveAudio&) = delete;
  LiveAudio& operator=(const LiveAudio&) = delete;

  // Opens the card now rather than at the first sync; false, with the notice set, when
  // there is none.
  bool open();
  // The per-sync hook of a live host; the first call opens the card.
  void sync();
  // Plays out what is queued and closes the card.
  void finish();

  bool has_device() const { return device_ != nullptr; }
  const std::string& notice() const { return notice_; }
  // Why the card could not be opened ("no sound card: ..."); empty when it was.
  const std::string& device_error() const { return device_error_; }
  std::uint64_t underruns() const { return device_ ? device_->underruns() : 0; }

 private:
  void write(std::span<const float> samples);

  std::unique_ptr<audio::DeviceSink> device_;
  std::unique_ptr<audio::Pacer> pacer_;
  std::string notice_;
  std::string device_error_;
  bool opened_ = false;
  AudioPipe pipe_;
};

}  // namespace app
