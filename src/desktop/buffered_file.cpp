// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop/buffered_file.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace desktop {

namespace {

struct Spare {
  std::unique_ptr<std::byte[]> buffer;
  std::size_t capacity = 0;
};
thread_local Spare spare;

}  // namespace

BufferedFile::BufferedFile(OutputFile& file)
    : file_(file), buffer_(std::move(spare.buffer)), capacity_(std::exchange(spare.capacity, 0)) {}

BufferedFile::~BufferedFile() {
  if (capacity_ > spare.capacity) spare = {std::move(buffer_), capacity_};
}

std::byte* BufferedFile::extend(std::size_t bytes) {
  if (error_ != 0) return nullptr;
  if (used_ >= kFlushBytes && !flush()) return nullptr;
  if (position_ < buffer_at_ || position_ > buffer_end()) {
    if (!flush()) return nullptr;
    buffer_at_ = position_;
  }
  const auto offset = static_cast<std::size_t>(position_ - buffer_at_);
  if (capacity_ < offset + bytes) {
    const std::size_t grown = std::max({offset + bytes, 2 * capacity_, std::size_t{1} << 16});
    auto buffer = std::make_unique_for_overwrite<std::byte[]>(grown);
    std::copy_n(buffer_.get(), used_, buffer.get());
    buffer_ = std::move(buffer);
    capacity_ = grown;
  }
  used_ = std::max(used_, offset + bytes);
  position_ += static_cast<std::int64_t>(bytes);
  size_ = std::max(size_, position_);
  return buffer_.get() + offset;
}

void BufferedFile::write(const void* data, std::size_t bytes) {
  if (std::byte* room = extend(bytes)) std::memcpy(room, data, bytes);
}

bool BufferedFile::flush() {
  if (error_ != 0) return false;
  std::size_t done = 0;
  while (done < used_) {
    const std::int64_t at = buffer_at_ + static_cast<std::int64_t>(done);
    // In order, plain writes, which pipes take too; a rewrite of earlier bytes needs pwrite.
    int error = 0;
    ssize_t n = 0;
    if (at == appended_) {
      const auto* from = reinterpret_cast<const char*>(buffer_.get() + done);
      n = static_cast<ssize_t>(file_.write_some({from, used_ - done}, error));
    } else {
      n = ::pwrite(file_.fd(), buffer_.get() + done, used_ - done, static_cast<off_t>(at));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) error = errno;
    }
    if (n <= 0) {
      error_ = error != 0 ? error : EIO;
      return false;
    }
    if (at == appended_) appended_ += n;
    done += static_cast<std::size_t>(n);
  }
  buffer_at_ = buffer_end();
  used_ = 0;
  return true;
}

}  // namespace desktop
