// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <string>

#include "dsp/sample_sink.h"

struct sf_private_tag;

namespace desktop {

// A 16-bit PCM WAV or FLAC file, 48 kHz mono, chosen by the name's extension (.wav or
// .flac, any case). Errors throw std::runtime_error with one line naming the file; a file
// that is not closed, or whose writing failed, is removed rather than left half-written.
class FileSink final : public dsp::SampleSink {
 public:
  explicit FileSink(std::string path);
  ~FileSink() override;
  FileSink(const FileSink&) = delete;
  FileSink& operator=(const FileSink&) = delete;

  void write(std::span<const float> samples) override;
  void close();

 private:
  [[noreturn]] void fail(const std::string& reason);
  void abandon();

  std::string path_;
  sf_private_tag* file_ = nullptr;
};

}  // namespace desktop
