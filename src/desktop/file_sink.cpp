// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop/file_sink.h"

#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "desktop/signals.h"
#include "desktop/sndfile_api.h"
#include "dsp/format.h"
#include "dsp/pcm16.h"
#include "pc/printable.h"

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

}  // namespace

FileSink::FileSink(std::string path) : is_flac_(is_flac(path)), file_(path), out_(file_) {
  if (!is_flac_) {
    // The header gets its lengths at the end, in place.
    if (lseek(file_.fd(), 0, SEEK_CUR) < 0)
      file_.fail("a WAV file needs a file it can go back in; a pipe takes FLAC");
    out_.extend(kWavHeaderBytes);
    return;
  }
  const SndfileApi* sf = nullptr;
  try {
    sf = &sndfile();
  } catch (const std::runtime_error& e) {
    file_.fail(e.what());
  }
  SF_INFO info{};
  info.samplerate = dsp::kSampleRate;
  info.channels = 1;
  info.format = SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
  flac_ = sf->open_virtual(&kVirtualIo, SFM_WRITE, &info, &out_);
  if (!flac_) fail(plain(sf->strerror(nullptr)));
  // libFLAC's fastest level: for mono, levels 0 to 2 give the same stream, 13.9 MB for the
  // whole catalogue and 30 % less time than the default level 5 (12.9 MB); levels 3 to 5
  // cost about as much as 5, and 8 half as much again.
  double level = kFlacCompression;
  sf->command(flac_, SFC_SET_COMPRESSION_LEVEL, &level, sizeof level);
}

// What is not closed goes with the OutputFile, which removes it.
FileSink::~FileSink() {
  if (flac_) sndfile().close(flac_);
}

void FileSink::fail(const std::string& reason) {
  if (flac_) sndfile().close(flac_);
  flac_ = nullptr;
  open_ = false;
  if (const int error = out_.error(); error != 0) {
    if (error == EINTR) throw_if_stopped();
    file_.fail(error);
  }
  file_.fail(reason);
}

void FileSink::write(std::span<const float> samples) {
  if (!open_) throw std::logic_error("FileSink::write after close");
  if (samples.empty()) return;
  if (flac_) {
    const std::size_t first = pending_.size();
    pending_.resize(first + samples.size());
    dsp::to_pcm16(samples.data(), samples.size(), pending_.data() + first);
    if (pending_.size() >= kFlacBatch) encode_pending();
  } else {
    if ((samples_ + samples.size()) * 2 > kWavMaxDataBytes) fail("longer than a WAV file can hold");
    std::byte* room = out_.extend(samples.size() * 2);
    if (!room) fail("the write failed");
    static_assert(std::endian::native == std::endian::little,
                  "WAV samples are stored as the host holds them");
    dsp::to_pcm16(samples.data(), samples.size(), reinterpret_cast<std::int16_t*>(room));
  }
  samples_ += samples.size();
}

void FileSink::encode_pending() {
  const auto n = static_cast<sf_count_t>(pending_.size());
  if (sndfile().write_short(flac_, pending_.data(), n) != n) fail(plain(sndfile().strerror(flac_)));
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
  if (!open_) return;
  if (flac_) {
    if (!pending_.empty()) encode_pending();
    SNDFILE* flac = flac_;
    flac_ = nullptr;
    if (const int error = sndfile().close(flac); error != 0) fail(plain(sndfile().error_number(error)));
  } else {
    write_wav_header();
  }
  if (!out_.flush()) fail("the write failed");
  open_ = false;
  file_.commit();
}

}  // namespace desktop
