#pragma once
#include <string>

#include "desktop/output_file.h"
#include "dsp/sample_sink.h"

struct sf_private_tag;

namespace desktop {

// What libsndfile's I/O on a FileSink's file keeps: the writes are the sink's own, so that a
// stop signal can cut a write that blocks (a FIFO whose reader is slow) short, and a failure
// keeps the system's reason.
struct FileSinkIo {
  OutputFile* out = nullptr;
  long long position = 0;  // where a file that cannot seek (a FIFO) is
  int error = 0;           // errno of the write that failed
  bool interrupted = false;
};

// A 16-bit PCM WAV or FLAC file, 48 kHz mono, chosen by the name's extension (.wav or
// .flac, any case). Errors throw std::runtime_error with one line naming the file. It is
// written through an OutputFile: only close() puts it in place of a file of that name; a file
// that is not closed, or whose writing failed, leaves nothing behind.
class FileSink final : public dsp::SampleSink {
 public:
  explicit FileSink(std::string path);
  ~FileSink() override;
  FileSink(const FileSink&) = delete;
  FileSink& operator=(const FileSink&) = delete;

  void write(std::span<const float> samples) override;
  void close();

 private:
  [[noreturn]] void fail();

  int format_;
  OutputFile out_;
  FileSinkIo io_;
  sf_private_tag* file_ = nullptr;
};

}  // namespace desktop
