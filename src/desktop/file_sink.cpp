// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop/file_sink.h"

#include <fcntl.h>
#include <sndfile.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "dsp/format.h"
#include "dsp/pcm16.h"

namespace desktop {

namespace {

constexpr std::size_t kWavHeaderBytes = 44;
constexpr std::uint64_t kWavMaxDataBytes = 0xFFFF'FFFF - (kWavHeaderBytes - 8);
// Samples handed to the FLAC encoder per call: its own per-call work stays negligible.
constexpr std::size_t kFlacBatch = std::size_t{1} << 16;
constexpr double kFlacCompression = 0.0;  // libsndfile's scale: 0 to 1 for libFLAC's levels 0 to 8

bool ends_with_nocase(const std::string& s, const std::string& suffix) {
  return s.size() >= suffix.size() &&
         std::equal(suffix.begin(), suffix.end(), s.end() - static_cast<std::ptrdiff_t>(suffix.size()),
                    [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
}

bool is_flac(const std::string& path) {
  if (ends_with_nocase(path, ".wav")) return false;
  if (ends_with_nocase(path, ".flac")) return true;
  throw std::runtime_error("cannot write " + path + ": the name must end in .wav or .flac");
}

void put_le(std::byte* at, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) at[i] = static_cast<std::byte>(value >> (8 * i));
}

// libsndfile's virtual I/O over the sink's buffered file.
BufferedFile& file_of(void* user) { return *static_cast<BufferedFile*>(user); }
sf_count_t vio_length(void* user) { return file_of(user).size(); }
sf_count_t vio_seek(sf_count_t offset, int whence, void* user) {
  BufferedFile& f = file_of(user);
  const sf_count_t base = whence == SEEK_CUR ? f.tell() : whence == SEEK_END ? f.size() : 0;
  f.seek(base + offset);
  return f.tell();
}
sf_count_t vio_read(void*, sf_count_t, void*) { return 0; }  // the encoder never reads back
sf_count_t vio_write(const void* data, sf_count_t bytes, void* user) {
  BufferedFile& f = file_of(user);
  f.write(data, static_cast<std::size_t>(bytes));
  return f.error() == 0 ? bytes : 0;
}
sf_count_t vio_tell(void* user) { return file_of(user).tell(); }
SF_VIRTUAL_IO kVirtualIo{vio_length, vio_seek, vio_read, vio_write, vio_tell};

// Opened first, so that a file that could not be opened is left as it was, and one that was
// opened is ours to remove if anything after fails.
int open_for_writing(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) throw std::runtime_error("cannot write " + path + ": " + std::strerror(errno));
  return fd;
}

}  // namespace

FileSink::FileSink(std::string path)
    : path_(std::move(path)), is_flac_(is_flac(path_)), fd_(open_for_writing(path_)), out_(fd_) {
  if (!is_flac_) {
    out_.extend(kWavHeaderBytes);  // filled in at close, when the length is known
    return;
  }
  SF_INFO info{};
  info.samplerate = dsp::kSampleRate;
  info.channels = 1;
  info.format = SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
  flac_ = sf_open_virtual(&kVirtualIo, SFM_WRITE, &info, &out_);
  if (!flac_) fail(sf_strerror(nullptr));
  // libFLAC's fastest level: for mono, levels 0 to 2 give the same stream, 13.9 MB for the
  // whole catalogue and 30 % less time than the default level 5 (12.9 MB); levels 3 to 5
  // cost about as much as 5, and 8 half as much again.
  double level = kFlacCompression;
  sf_command(flac_, SFC_SET_COMPRESSION_LEVEL, &level, sizeof level);
}

FileSink::~FileSink() { abandon(); }

void FileSink::abandon() {
  if (fd_ < 0) return;
  if (flac_) sf_close(flac_);
  flac_ = nullptr;
  ::close(fd_);
  fd_ = -1;
  std::remove(path_.c_str());
}

void FileSink::fail(const std::string& reason) {
  abandon();
  throw std::runtime_error("cannot write " + path_ + ": " + reason);
}

void FileSink::write(std::span<const float> samples) {
  if (fd_ < 0) throw std::logic_error("FileSink::write after close");
  if (samples.empty()) return;
  if (flac_) {
    const std::size_t first = pending_.size();
    pending_.resize(first + samples.size());
    dsp::to_pcm16(samples.data(), samples.size(), pending_.data() + first);
    if (pending_.size() >= kFlacBatch) encode_pending();
  } else {
    if ((samples_ + samples.size()) * 2 > kWavMaxDataBytes) fail("longer than a WAV file can hold");
    std::byte* room = out_.extend(samples.size() * 2);
    if (!room) fail(std::strerror(out_.error()));
    static_assert(std::endian::native == std::endian::little,
                  "WAV samples are stored as the host holds them");
    dsp::to_pcm16(samples.data(), samples.size(), reinterpret_cast<std::int16_t*>(room));
  }
  samples_ += samples.size();
}

void FileSink::encode_pending() {
  const auto n = static_cast<sf_count_t>(pending_.size());
  if (sf_write_short(flac_, pending_.data(), n) != n)
    fail(out_.error() ? std::strerror(out_.error()) : sf_strerror(flac_));
  pending_.clear();
}

void FileSink::write_wav_header() {
  const auto data_bytes = static_cast<std::uint32_t>(samples_ * 2);
  std::byte h[kWavHeaderBytes];
  std::memcpy(h, "RIFF\0\0\0\0WAVEfmt \0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0data", 40);
  put_le(h + 4, data_bytes + kWavHeaderBytes - 8, 4);
  put_le(h + 16, 16, 4);                    // format chunk size
  put_le(h + 20, 1, 2);                     // integer PCM
  put_le(h + 22, 1, 2);                     // mono
  put_le(h + 24, dsp::kSampleRate, 4);      // frames a second
  put_le(h + 28, dsp::kSampleRate * 2, 4);  // bytes a second
  put_le(h + 32, 2, 2);                     // bytes a frame
  put_le(h + 34, 16, 2);                    // bits a sample
  put_le(h + 40, data_bytes, 4);
  out_.seek(0);
  out_.write(h, sizeof h);
}

void FileSink::close() {
  if (fd_ < 0) return;
  if (flac_) {
    if (!pending_.empty()) encode_pending();
    SNDFILE* flac = flac_;
    flac_ = nullptr;
    if (const int error = sf_close(flac); error != 0) fail(sf_error_number(error));
  } else {
    write_wav_header();
  }
  if (!out_.flush()) fail(std::strerror(out_.error()));
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) {
    const std::string reason = std::strerror(errno);
    std::remove(path_.c_str());
    throw std::runtime_error("cannot write " + path_ + ": " + reason);
  }
}

}  // namespace desktop
