// SPDX-License-Identifier: GPL-3.0-or-later
// FileSink: WAV and FLAC files, their headers and their samples.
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
#include "dsp/format.h"
#include "dsp/pcm16.h"
#include "session/printable.h"

namespace desktop {

namespace {

constexpr std::size_t kWavHeaderBytes = 44;
constexpr std::uint64_t kWavMaxDataBytes = 0xFFFF'FFFF - (kWavHeaderBytes - 8);
// Samples handed to the FLAC encoder per call, a multiple of its block: its own per-call
// work stays negligible.
constexpr std::size_t kFlacBatch = std::size_t{16} * dsp::FlacEncoder::kBlockSamples;

bool ends_with_nocase(const std::string& s, const std::string& suffix) {
  return s.size() >= suffix.size() &&
         std::equal(suffix.begin(), suffix.end(), s.end() - static_cast<std::ptrdiff_t>(suffix.size()),
                    [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
}

AudioFormat format_of(const std::string& path) {
  if (ends_with_nocase(path, ".wav")) return AudioFormat::wav;
  if (ends_with_nocase(path, ".flac")) return AudioFormat::flac;
  throw std::runtime_error("cannot write " + session::printable(path) +
                           ": the name must end in .wav or .flac");
}

void put_le(std::byte* at, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) at[i] = static_cast<std::byte>(value >> (8 * i));
}

}  // namespace

FileSink::FileSink(std::string path) : FileSink(path, format_of(path)) {}

FileSink::FileSink(std::string path, AudioFormat format, WavLength length)
    : is_flac_(format == AudioFormat::flac), file_(path), out_(file_), seekable_(file_.seekable()) {
  if (is_flac_) {
    // The header first, its figures "unknown" until close() fills them in where it can.
    out_.write(flac_.header().data(), dsp::FlacEncoder::kHeaderBytes);
    return;
  }
  if (!seekable_ && length == WavLength::at_close)
    file_.fail("a WAV file needs a file it can go back in; a pipe takes FLAC");
  needs_length_ = !seekable_;
  // Otherwise the header gets its lengths at the end, in place.
  if (seekable_) out_.extend(kWavHeaderBytes);
}

void FileSink::set_length(std::uint64_t samples) {
  if (!needs_length_) throw std::logic_error("FileSink::set_length for a file that gives its own");
  if (samples * 2 > kWavMaxDataBytes) fail("longer than a WAV file can hold");
  needs_length_ = false;
  told_length_ = samples;
  samples_ = samples;
  write_wav_header();
  samples_ = 0;
}

// What is not closed goes with the OutputFile, which removes it.
FileSink::~FileSink() = default;

void FileSink::fail(const std::string& reason) {
  open_ = false;
  if (const int error = out_.error(); error != 0) {
    if (error == EINTR) throw_if_stopped();
    file_.fail(error);
  }
  file_.fail(reason);
}

void FileSink::write(std::span<const float> samples) {
  if (!open_) throw std::logic_error("FileSink::write after close");
  if (needs_length_) throw std::logic_error("FileSink::write before set_length");
  if (samples.empty()) return;
  if (is_flac_) {
    const std::size_t first = pending_.size();
    pending_.resize(first + samples.size());
    dsp::to_pcm16(samples.data(), samples.size(), pending_.data() + first);
    static_assert(std::endian::native == std::endian::little, "the MD5 is of little-endian samples");
    md5_.add(std::as_bytes(std::span(pending_).subspan(first)));
    if (pending_.size() >= kFlacBatch) encode_pending(false);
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

// Whole blocks only, but for the last samples: the rest waits for the next.
void FileSink::encode_pending(bool last) {
  const std::size_t whole =
      last ? pending_.size() : pending_.size() - pending_.size() % dsp::FlacEncoder::kBlockSamples;
  const std::span<const std::byte> frames = flac_.encode(std::span(pending_).first(whole));
  std::byte* room = out_.extend(frames.size());
  if (!room) fail("the write failed");
  std::memcpy(room, frames.data(), frames.size());
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(whole));
}

void FileSink::write_flac_header() {
  if (!seekable_ && !out_.holds(0)) return;
  const std::int64_t end = out_.tell();
  out_.seek(0);
  out_.write(flac_.header(md5_.digest()).data(), dsp::FlacEncoder::kHeaderBytes);
  out_.seek(end);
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
  if (is_flac_) {
    encode_pending(true);
    write_flac_header();
  } else if (told_length_) {
    if (*told_length_ != samples_) throw std::logic_error("FileSink: not the length it was told");
  } else {
    if (needs_length_) throw std::logic_error("FileSink::close before set_length");
    write_wav_header();
  }
  if (!out_.flush()) fail("the write failed");
  open_ = false;
  file_.commit();
}

}  // namespace desktop
