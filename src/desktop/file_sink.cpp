#include "desktop/file_sink.h"

#include <sndfile.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "desktop/signals.h"
#include "dsp/format.h"
#include "pc/printable.h"

namespace desktop {

namespace {

bool ends_with_nocase(const std::string& s, const std::string& suffix) {
  return s.size() >= suffix.size() &&
         std::equal(suffix.begin(), suffix.end(), s.end() - static_cast<std::ptrdiff_t>(suffix.size()),
                    [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
}

int format_for(const std::string& path) {
  if (ends_with_nocase(path, ".wav")) return SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  if (ends_with_nocase(path, ".flac")) return SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
  throw std::runtime_error("cannot write " + pc::printable(path) + ": the name must end in .wav or .flac");
}

// libsndfile's message without its decorations ("System error : No space left on device."
// becomes "No space left on device").
std::string plain(std::string message) {
  for (const char* prefix : {"System error : ", "Error : "})
    if (message.rfind(prefix, 0) == 0) message.erase(0, std::strlen(prefix));
  while (!message.empty() && (message.back() == '.' || message.back() == '\n')) message.pop_back();
  return message;
}

// Rounded to nearest, halves away from zero whatever the rounding mode, so that the file is
// the same on every host.
std::int16_t to_pcm16(float s) {
  return static_cast<std::int16_t>(std::lround(std::clamp(s, -1.0f, 1.0f) * 32767.0f));
}

}  // namespace

FileSink::FileSink(std::string path) : format_(format_for(path)), out_(path) {
  SF_INFO info{};
  info.samplerate = dsp::kSampleRate;
  info.channels = 1;
  info.format = format_;
  file_ = sf_open_fd(out_.fd(), SFM_WRITE, &info, SF_FALSE);
  if (!file_) out_.fail(plain(sf_strerror(nullptr)));
}

FileSink::~FileSink() {
  if (file_) sf_close(file_);
}

void FileSink::fail() {
  const std::string reason = plain(sf_strerror(file_));
  sf_close(file_);
  file_ = nullptr;
  // A write that a stop signal cut short (a FIFO's reader is slow) is the stop, not an error.
  throw_if_stopped();
  out_.fail(reason);
}

void FileSink::write(std::span<const float> samples) {
  if (!file_) throw std::logic_error("FileSink::write after close");
  constexpr std::size_t kChunk = 4096;
  std::int16_t pcm[kChunk];
  while (!samples.empty()) {
    const std::size_t n = std::min(samples.size(), kChunk);
    std::transform(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(n), pcm, to_pcm16);
    if (sf_write_short(file_, pcm, static_cast<sf_count_t>(n)) != static_cast<sf_count_t>(n)) fail();
    samples = samples.subspan(n);
  }
}

void FileSink::close() {
  if (!file_) return;
  SNDFILE* file = file_;
  file_ = nullptr;
  const int error = sf_close(file);
  if (error != 0) out_.fail(plain(sf_error_number(error)));
  out_.commit();
}

}  // namespace desktop
