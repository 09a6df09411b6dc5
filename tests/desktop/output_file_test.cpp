// SPDX-License-Identifier: GPL-3.0-or-later
// Tests of OutputFile: commits, replacements, permissions, links and failures.
#include "desktop/output_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "desktop/file_sink.h"
#include "desktop/signals.h"

namespace {

namespace fs = std::filesystem;

class OutputFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("vornaby-output-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path path(const std::string& name) const { return dir_ / name; }

  fs::path dir_;
};

std::string contents(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void put(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

// Every name in a folder, links and hidden files too.
std::vector<std::string> names_in(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::string error_of(const std::function<void()>& f) {
  try {
    f();
  } catch (const std::runtime_error& e) {
    return e.what();
  }
  return "no error";
}

TEST_F(OutputFileTest, TheTargetChangesOnlyAtCommitAndKeepsItsPermissions) {
  put(path("old"), "old contents");
  fs::permissions(path("old"), fs::perms(0640));
  {
    desktop::OutputFile out(path("old").string());
    EXPECT_FALSE(out.direct());
    out.write(std::string("new"));
    EXPECT_EQ(contents(path("old")), "old contents") << "not yet";
    EXPECT_EQ(names_in(dir_).size(), 2u) << "the temporary file lies beside the target";
    out.write(std::string(" contents"));
    out.commit();
  }
  EXPECT_EQ(contents(path("old")), "new contents");
  EXPECT_EQ(fs::status(path("old")).permissions() & fs::perms::all, fs::perms(0640));
  EXPECT_EQ(names_in(dir_), std::vector<std::string>{"old"});

  const mode_t mask = umask(027);
  desktop::write_file(path("fresh").string(), std::string("x"));
  umask(mask);
  EXPECT_EQ(fs::status(path("fresh")).permissions() & fs::perms::all, fs::perms(0640))
      << "0666 less the umask";
}

// What `writer` throws, run as the unprivileged user `uid` in a child process ("" when
// nothing): the child may not become root again.
std::string error_as(uid_t uid, const std::function<void()>& writer) {
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return "no pipe";
  const pid_t pid = fork();
  if (pid == 0) {
    close(pipe_fds[0]);
    std::string error = setgid(uid) == 0 && setuid(uid) == 0 ? "" : "cannot change user";
    if (error.empty()) error = error_of(writer);
    if (error == "no error") error.clear();
    (void)!write(pipe_fds[1], error.data(), error.size());
    _exit(0);
  }
  close(pipe_fds[1]);
  std::string error;
  char buffer[512];
  for (ssize_t n; (n = read(pipe_fds[0], buffer, sizeof buffer)) > 0;)
    error.append(buffer, static_cast<std::size_t>(n));
  close(pipe_fds[0]);
  waitpid(pid, nullptr, 0);
  return error;
}

// A replacement respects what the owner of the old file set: who may write it, its owner
// and group, and its other names.
TEST_F(OutputFileTest, AReplacementKeepsTheOwnersChoices) {
  if (geteuid() != 0) GTEST_SKIP() << "giving files to other users needs root";
  constexpr uid_t kNobody = 65534;
  fs::permissions(dir_, fs::perms(0777));
  const auto write = [&](const char* name) {
    return [this, name] { desktop::write_file(path(name).string(), std::string("new")); };
  };

  // Nobody's file, which root replaces: it stays nobody's, with its permissions.
  put(path("theirs"), "old");
  ASSERT_EQ(chown(path("theirs").c_str(), kNobody, kNobody), 0);
  fs::permissions(path("theirs"), fs::perms(0604));
  write("theirs")();
  struct stat st {};
  ASSERT_EQ(stat(path("theirs").c_str(), &st), 0);
  EXPECT_EQ(contents(path("theirs")), "new");
  EXPECT_EQ(st.st_uid, kNobody);
  EXPECT_EQ(st.st_gid, kNobody);
  EXPECT_EQ(st.st_mode & 07777, 0604u);

  // Root's file that nobody may not write, though the folder lets them replace it; a file
  // without any write permission, which root is refused too.
  put(path("root's"), "old");
  fs::permissions(path("root's"), fs::perms(0644));
  EXPECT_EQ(error_as(kNobody, write("root's")),
            "cannot write " + path("root's").string() + ": Permission denied");
  put(path("read-only"), "old");
  fs::permissions(path("read-only"), fs::perms(0444));
  EXPECT_EQ(error_of(write("read-only")),
            "cannot write " + path("read-only").string() + ": Permission denied");
  // One they may write, they replace, as theirs since they cannot give it to root.
  fs::permissions(path("root's"), fs::perms(0666));
  EXPECT_EQ(error_as(kNobody, write("root's")), "");
  for (const char* name : {"root's", "read-only"})
    EXPECT_EQ(contents(path(name)), name == std::string("root's") ? "new" : "old");

  // A file of two names is written in place, both names getting the new contents, only at
  // commit(); abandoned, neither changes.
  put(path("one"), "old contents, longer than the new");
  fs::create_hard_link(path("one"), path("two"));
  ASSERT_EQ(stat(path("one").c_str(), &st), 0);
  const ino_t inode = st.st_ino;
  {
    desktop::OutputFile out(path("two").string());
    out.write(std::string("new"));
    EXPECT_EQ(contents(path("one")), "old contents, longer than the new") << "not yet";
  }
  EXPECT_EQ(contents(path("one")), "old contents, longer than the new");
  write("two")();
  EXPECT_EQ(contents(path("one")), "new");
  ASSERT_EQ(stat(path("one").c_str(), &st), 0);
  EXPECT_EQ(st.st_ino, inode);
  EXPECT_EQ(st.st_nlink, 2u);
  EXPECT_EQ(names_in(dir_), (std::vector<std::string>{"one", "read-only", "root's", "theirs", "two"}));
}

// A new file has no name at all until commit(); a file of its name made meanwhile is
// replaced, as an existing one is.
TEST_F(OutputFileTest, ANewFileAppearsWholeAtCommitAndReplacesOneMadeMeanwhile) {
  {
    desktop::OutputFile out(path("new.wav").string());
    out.write(std::string("all of it"));
    EXPECT_TRUE(names_in(dir_).empty());
    out.commit();
  }
  EXPECT_EQ(contents(path("new.wav")), "all of it");
  {
    desktop::OutputFile out(path("raced.wav").string());
    out.write(std::string("ours"));
    put(path("raced.wav"), "theirs");
    out.commit();
  }
  EXPECT_EQ(contents(path("raced.wav")), "ours");
  EXPECT_EQ(names_in(dir_), (std::vector<std::string>{"new.wav", "raced.wav"}));
}

TEST_F(OutputFileTest, AbandonedOrDestroyedBeforeCommitLeavesTheOldFileAndNoOther) {
  put(path("keep"), "good");
  {
    desktop::OutputFile out(path("keep").string());
    out.write(std::string("half"));
  }
  {
    desktop::OutputFile out(path("new").string());
    out.write(std::string("half"));
    out.abandon();
  }
  EXPECT_EQ(contents(path("keep")), "good");
  EXPECT_EQ(names_in(dir_), std::vector<std::string>{"keep"});
}

TEST_F(OutputFileTest, ThroughSymlinksTheLastTargetIsReplacedAndTheLinksStay) {
  fs::create_directories(path("real"));
  put(path("real") / "song.wav", "old");
  fs::create_symlink("real/song.wav", path("inner"));  // relative to the link's folder
  fs::create_symlink(path("inner"), path("outer"));
  fs::create_symlink("real/none-yet.wav", path("dangling"));
  {
    desktop::OutputFile out(path("outer").string());
    EXPECT_EQ(names_in(path("real")).size(), 2u) << "the temporary file is beside the target";
    out.write(std::string("new"));
    out.commit();
  }
  desktop::write_file(path("dangling").string(), std::string("made"));
  EXPECT_TRUE(fs::is_symlink(path("outer")));
  EXPECT_TRUE(fs::is_symlink(path("inner")));
  EXPECT_TRUE(fs::is_symlink(path("dangling")));
  EXPECT_EQ(contents(path("real") / "song.wav"), "new");
  EXPECT_EQ(contents(path("real") / "none-yet.wav"), "made");
  EXPECT_EQ(names_in(path("real")), (std::vector<std::string>{"none-yet.wav", "song.wav"}));
}

TEST_F(OutputFileTest, AFifoOrADeviceIsWrittenDirectly) {
  {
    desktop::OutputFile out("/dev/null");
    EXPECT_TRUE(out.direct());
    out.write(std::string("gone"));
    out.commit();
  }
  EXPECT_TRUE(fs::is_character_file("/dev/null"));

  ASSERT_EQ(mkfifo(path("fifo").c_str(), 0600), 0);
  std::string read;
  std::thread reader([&] { read = contents(path("fifo")); });
  desktop::write_file(path("fifo").string(), std::string("through the pipe"));
  reader.join();
  EXPECT_EQ(read, "through the pipe");
  EXPECT_TRUE(fs::is_fifo(path("fifo")));
}

TEST_F(OutputFileTest, ErrorsAreOneLineInTheSystemsWordsWithTheNameMadePrintable) {
  const std::string missing = (dir_ / "no-such-folder" / "x.wav").string();
  EXPECT_EQ(error_of([&] { desktop::OutputFile out(missing); }),
            "cannot write " + missing + ": No such file or directory");
  EXPECT_EQ(error_of([&] { desktop::OutputFile out(dir_.string()); }),
            "cannot write " + dir_.string() + ": Is a directory");
  const std::string sneaky = (dir_ / "no\x1b]0;owned\x07/x.png").string();
  const std::string message = error_of([&] { desktop::OutputFile out(sneaky); });
  EXPECT_NE(message.find("no\\x1B]0;owned\\x07/x.png: No such file"), std::string::npos) << message;
  EXPECT_EQ(message.find('\x1b'), std::string::npos);

  // A full disk, for either kind of sound file: the reason in the system's words; the link
  // to the device stays, and so does the device.
  const std::vector<float> tone(48'000, 0.25f);
  for (const char* name : {"full.wav", "full.flac"}) {
    fs::create_symlink("/dev/full", path(name));
    EXPECT_EQ(error_of([&] {
                desktop::FileSink sink(path(name).string());
                for (int i = 0; i < 10; ++i) sink.write(tone);
                sink.close();
              }),
              "cannot write " + path(name).string() + ": No space left on device");
    EXPECT_TRUE(fs::is_symlink(path(name)));
  }
  EXPECT_TRUE(fs::is_character_file("/dev/full"));
}

// The first stop signal is only noted; a second one ends the process at once from the
// handler, which removes the temporary files as it goes. A signal the program does not catch
// for itself (SIGUSR1) ends it too, and removes them as well. A new file being written has no
// name yet, and goes with the process.
TEST_F(OutputFileTest, ASignalThatEndsTheProcessAtOnceLeavesNoTemporaryFile) {
  put(path("target"), "good");
  const std::pair<std::vector<int>, int> cases[] = {
      {{SIGTERM, SIGTERM}, 128 + SIGTERM},
      {{SIGINT, SIGHUP}, 128 + SIGHUP},
      {{SIGUSR1}, -SIGUSR1},  // killed by the signal, as its default action does
      {{SIGSEGV}, -SIGSEGV},
  };
  for (const auto& [signals, expected] : cases) {
    const pid_t child = fork();
    if (child == 0) {
      const rlimit no_core{0, 0};
      setrlimit(RLIMIT_CORE, &no_core);
      desktop::install_signal_handlers({});
      desktop::OutputFile out(path("target").string());
      desktop::OutputFile fresh(path("fresh").string());
      out.write(std::string("half"));
      fresh.write(std::string("half"));
      for (int sig : signals) raise(sig);
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    if (expected > 0) {
      ASSERT_TRUE(WIFEXITED(status)) << status;
      EXPECT_EQ(WEXITSTATUS(status), expected);
    } else {
      ASSERT_TRUE(WIFSIGNALED(status)) << status;
      EXPECT_EQ(WTERMSIG(status), -expected);
    }
    EXPECT_EQ(names_in(dir_), std::vector<std::string>{"target"}) << "after signal " << signals.front();
    EXPECT_EQ(contents(path("target")), "good");
  }
}

}  // namespace
