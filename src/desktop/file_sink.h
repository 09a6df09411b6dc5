// SPDX-License-Identifier: GPL-3.0-or-later
// An audio file as a sample sink: WAV or FLAC, written whole or not at all.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "desktop/buffered_file.h"
#include "desktop/nettle_md5.h"
#include "desktop/output_file.h"
#include "dsp/flac_encoder.h"
#include "dsp/sample_sink.h"

namespace desktop {

// The type of an audio file.
enum class AudioFormat { wav, flac };

// A 16-bit PCM WAV or FLAC file, 48 kHz mono, of the type asked for or the name's extension
// (.wav or .flac, any case). Errors throw std::runtime_error with one line naming the file.
// It is written through an OutputFile: only close() puts it in place of a file of that name;
// a file that is not closed, or whose writing failed, leaves nothing behind.
//
// The file's bytes go out through a BufferedFile in large writes (256 KiB to a file, up to
// 8 MiB to a pipe), the rest at close: WAV by its own 44-byte header and the samples,
// FLAC by dsp::FlacEncoder. A FLAC file's header gets its figures (the total of samples, the
// smallest and largest frame, the MD5 of the samples) at close, unless its start has
// already gone into a pipe. A WAV file's header gives its length, which a file that cannot
// be gone back in (a pipe, standard output) must be told before the samples come.
class FileSink final : public dsp::SampleSink {
 public:
  // How a WAV file's header gets its length: at close, going back to it, which refuses a
  // file that cannot be gone back in at once; or from set_length(), before the samples,
  // where the writer can know it (needs_length()).
  enum class WavLength { at_close, told_first };

  explicit FileSink(std::string path);
  FileSink(std::string path, AudioFormat format, WavLength length = WavLength::at_close);
  ~FileSink() override;
  FileSink(const FileSink&) = delete;
  FileSink& operator=(const FileSink&) = delete;

  // A WAV file that cannot be gone back in, made with WavLength::told_first: set_length()
  // must come before the samples.
  bool needs_length() const { return needs_length_; }
  // Writes the header for a sound of `samples`; close() throws std::logic_error when another
  // count came.
  void set_length(std::uint64_t samples);

  void write(std::span<const float> samples) override;
  void close();

 private:
  void encode_pending(bool last);
  void write_wav_header();
  void write_flac_header();
  // Throws the line for what went wrong (the buffered file's error when there was one).
  [[noreturn]] void fail(const std::string& reason);

  bool is_flac_;
  OutputFile file_;
  BufferedFile out_;
  bool open_ = true;
  std::uint64_t samples_ = 0;
  bool seekable_ = false;
  bool needs_length_ = false;
  std::optional<std::uint64_t> told_length_;
  dsp::FlacEncoder flac_;
  Md5 md5_;                            // FLAC: of the samples, as the format takes them
  std::vector<std::int16_t> pending_;  // FLAC: samples for the encoder's next, large call
};

}  // namespace desktop
