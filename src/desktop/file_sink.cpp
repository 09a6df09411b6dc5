#include "desktop/file_sink.h"

#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <span>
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

void throw_if_interrupted(const FileSinkIo& io) {
  if (io.interrupted) throw_if_stopped();
}

// libsndfile's I/O on the output file. Seeking works where the file can seek; a FIFO can
// only go on from where it is.
sf_count_t file_length(void* user) {
  auto& io = *static_cast<FileSinkIo*>(user);
  struct stat st {};
  return fstat(io.out->fd(), &st) == 0 && S_ISREG(st.st_mode) ? st.st_size : io.position;
}

sf_count_t seek(sf_count_t offset, int whence, void* user) {
  auto& io = *static_cast<FileSinkIo*>(user);
  const off_t to = lseek(io.out->fd(), offset, whence);
  if (to >= 0) return io.position = to;
  const sf_count_t target = whence == SEEK_CUR ? io.position + offset : offset;
  return whence != SEEK_END && target == io.position ? io.position : -1;
}

sf_count_t read(void*, sf_count_t, void*) { return 0; }

sf_count_t write_out(const void* data, sf_count_t bytes, void* user) {
  auto& io = *static_cast<FileSinkIo*>(user);
  const std::span all(static_cast<const char*>(data), static_cast<std::size_t>(bytes));
  std::size_t done = 0;
  while (done < all.size() && io.error == 0 && !io.interrupted) {
    int error = 0;
    const std::size_t n = io.out->write_some(all.subspan(done), error);
    done += n;
    if (n == 0 && error == EINTR)
      io.interrupted = true;
    else if (n == 0)
      io.error = error;
  }
  io.position += static_cast<long long>(done);
  return static_cast<sf_count_t>(done);
}

sf_count_t tell(void* user) { return static_cast<FileSinkIo*>(user)->position; }

}  // namespace

FileSink::FileSink(std::string path) : format_(format_for(path)), out_(path) {
  SF_INFO info{};
  info.samplerate = dsp::kSampleRate;
  info.channels = 1;
  info.format = format_;
  io_.out = &out_;
  // A WAV header gets its lengths at the end, in place.
  if ((format_ & SF_FORMAT_TYPEMASK) == SF_FORMAT_WAV && lseek(out_.fd(), 0, SEEK_CUR) < 0)
    out_.fail("a WAV file needs a file it can go back in; a pipe takes FLAC");
  SF_VIRTUAL_IO io{file_length, seek, read, write_out, tell};
  file_ = sf_open_virtual(&io, SFM_WRITE, &info, &io_);
  if (!file_) {
    throw_if_interrupted(io_);
    out_.fail(io_.error != 0 ? system_reason(io_.error) : plain(sf_strerror(nullptr)));
  }
}

FileSink::~FileSink() {
  if (file_) sf_close(file_);
}

void FileSink::fail() {
  const std::string reason = io_.error != 0 ? system_reason(io_.error) : plain(sf_strerror(file_));
  sf_close(file_);
  file_ = nullptr;
  // A write that a stop signal cut short (a FIFO's reader is slow) is the stop, not an error.
  throw_if_interrupted(io_);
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
  throw_if_interrupted(io_);
  if (io_.error != 0) out_.fail(io_.error);
  if (error != 0) out_.fail(plain(sf_error_number(error)));
  out_.commit();
}

}  // namespace desktop
