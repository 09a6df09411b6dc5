// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop/output_file.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "desktop/signals.h"
#include "pc/printable.h"

namespace desktop {

namespace {

namespace fs = std::filesystem;

// Where a chain of symlinks ends (the name itself when it is none): the file to replace, so
// that the links keep pointing at it. A loop or a chain too long is left for open() to report.
std::string followed(const std::string& path) {
  constexpr int kMaxLinks = 40;
  fs::path p = path;
  for (int i = 0; i < kMaxLinks; ++i) {
    std::error_code ec;
    if (!fs::is_symlink(fs::symlink_status(p, ec))) return p.string();
    const fs::path to = fs::read_symlink(p, ec);
    if (ec) return p.string();
    p = to.is_absolute() ? to : p.parent_path() / to;
  }
  return path;
}

// The mode a new file gets from open(..., 0666), that is 0666 less the umask.
mode_t new_file_mode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

// A stop signal cut a blocking call short: the command ends as the signal asks.
void throw_if_interrupted(int error) {
  if (error == EINTR) throw_if_stopped();
}

}  // namespace

std::string system_reason(int error) { return std::strerror(error); }

OutputFile::OutputFile(const std::string& path) : name_(path), target_(followed(path)) {
  struct stat st {};
  const bool exists = ::stat(target_.c_str(), &st) == 0;
  if (exists && !S_ISREG(st.st_mode)) {
    // A FIFO blocks here until a reader opens it; a stop signal ends the wait.
    waits_ = true;
    for (;;) {
      fd_ = ::open(target_.c_str(), O_WRONLY | O_CLOEXEC);
      if (fd_ >= 0) return;
      const int error = errno;
      throw_if_interrupted(error);
      if (error != EINTR) fail(error);
    }
  }
  if (exists && S_ISDIR(st.st_mode)) fail(EISDIR);
  const fs::path target(target_);
  std::string pattern = (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
  // No signal between making the file and noting it for the handlers, which remove it.
  sigset_t all, before;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &before);
  fd_ = mkostemp(pattern.data(), O_CLOEXEC);
  const int error = errno;
  if (fd_ >= 0) slot_ = note_temporary_file(pattern.c_str());
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  if (fd_ < 0) fail(error);
  temporary_ = pattern;
  // The replacement keeps the old file's permissions; a new one gets those open() would give.
  fchmod(fd_, exists ? (st.st_mode & 07777) : new_file_mode());
}

OutputFile::~OutputFile() { abandon(); }

void OutputFile::close_fd() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

void OutputFile::abandon() {
  close_fd();
  if (temporary_.empty()) return;
  ::unlink(temporary_.c_str());
  forget_temporary_file(slot_);
  slot_ = -1;
  temporary_.clear();
}

void OutputFile::fail(int error) { fail(system_reason(error)); }

void OutputFile::fail(const std::string& reason) {
  abandon();
  throw std::runtime_error("cannot write " + pc::printable(name_) + ": " + reason);
}

std::size_t OutputFile::write_some(std::span<const char> bytes, int& error) {
  if (fd_ < 0) throw std::logic_error("OutputFile::write after commit");
  constexpr int kWaitMs = 100;
  for (;;) {
    if (pending_stop() != 0) {
      error = EINTR;
      return 0;
    }
    std::size_t size = bytes.size();
    if (waits_) {
      pollfd p{fd_, POLLOUT, 0};
      const int ready = poll(&p, 1, kWaitMs);
      if (ready == 0 || (ready < 0 && errno == EINTR)) continue;
      // What a pipe takes at once when it has room, so the write does not block.
      size = std::min<std::size_t>(size, PIPE_BUF);
    }
    const ssize_t n = ::write(fd_, bytes.data(), size);
    if (n > 0) return static_cast<std::size_t>(n);
    if (n < 0 && errno == EINTR) continue;
    error = n < 0 ? errno : EIO;
    return 0;
  }
}

void OutputFile::write(std::span<const char> bytes) {
  while (!bytes.empty()) {
    int error = 0;
    const std::size_t n = write_some(bytes, error);
    if (n == 0) {
      throw_if_interrupted(error);
      fail(error);
    }
    bytes = bytes.subspan(n);
  }
}

void OutputFile::commit() {
  if (fd_ < 0) return;
  if (temporary_.empty()) {
    const int result = ::close(fd_);
    fd_ = -1;
    if (result != 0 && errno != EINTR) fail(errno);
    return;
  }
  // No fsync: the promise is about failures and signals, which the rename covers; it would
  // cost a disk flush per file (a third of a second for render --all on ext4, which flushes a
  // file renamed over another by itself).
  const int result = ::close(fd_);
  fd_ = -1;
  if (result != 0 && errno != EINTR) fail(errno);
  if (::rename(temporary_.c_str(), target_.c_str()) != 0) fail(errno);
  forget_temporary_file(slot_);
  slot_ = -1;
  temporary_.clear();
}

void write_file(const std::string& path, std::span<const char> bytes) {
  OutputFile file(path);
  file.write(bytes);
  file.commit();
}

}  // namespace desktop
