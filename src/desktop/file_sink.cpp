// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop/file_sink.h"

#include <fcntl.h>
#include <sndfile.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "dsp/format.h"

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
  throw std::runtime_error("cannot write " + path + ": the name must end in .wav or .flac");
}

// Rounded to nearest, halves away from zero whatever the rounding mode, so that the file is
// the same on every host.
std::int16_t to_pcm16(float s) {
  return static_cast<std::int16_t>(std::lround(std::clamp(s, -1.0f, 1.0f) * 32767.0f));
}

}  // namespace

FileSink::FileSink(std::string path) : path_(std::move(path)) {
  SF_INFO info{};
  info.samplerate = dsp::kSampleRate;
  info.channels = 1;
  info.format = format_for(path_);
  // Opened here, so that a file that could not be opened is left as it was, and one that was
  // opened is ours to remove if anything after fails.
  const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) throw std::runtime_error("cannot write " + path_ + ": " + std::strerror(errno));
  file_ = sf_open_fd(fd, SFM_WRITE, &info, SF_TRUE);
  if (!file_) {
    const std::string reason = sf_strerror(nullptr);
    ::close(fd);
    std::remove(path_.c_str());
    throw std::runtime_error("cannot write " + path_ + ": " + reason);
  }
}

FileSink::~FileSink() { abandon(); }

void FileSink::abandon() {
  if (!file_) return;
  sf_close(file_);
  file_ = nullptr;
  std::remove(path_.c_str());
}

void FileSink::fail(const std::string& reason) {
  abandon();
  throw std::runtime_error("cannot write " + path_ + ": " + reason);
}

void FileSink::write(std::span<const float> samples) {
  if (!file_) throw std::logic_error("FileSink::write after close");
  constexpr std::size_t kChunk = 4096;
  std::int16_t pcm[kChunk];
  while (!samples.empty()) {
    const std::size_t n = std::min(samples.size(), kChunk);
    std::transform(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(n), pcm, to_pcm16);
    if (sf_write_short(file_, pcm, static_cast<sf_count_t>(n)) != static_cast<sf_count_t>(n))
      fail(sf_strerror(file_));
    samples = samples.subspan(n);
  }
}

void FileSink::close() {
  if (!file_) return;
  SNDFILE* file = file_;
  file_ = nullptr;
  const int error = sf_close(file);
  if (error != 0) {
    std::remove(path_.c_str());
    throw std::runtime_error("cannot write " + path_ + ": " + sf_error_number(error));
  }
}

}  // namespace desktop
