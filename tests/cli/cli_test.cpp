// SPDX-License-Identifier: GPL-3.0-or-later
// Tests of the command line as a user meets it: help, version, bad arguments, replay.
#include "cli/cli.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

int run(std::vector<std::string> args) {
  args.insert(args.begin(), "vornaby");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  return cli::run_cli(static_cast<int>(argv.size()), argv.data());
}

TEST(CommandLine, HelpAndVersionSucceedAndUnknownArgumentsExit2WithOneLine) {
  EXPECT_EQ(run({"--version"}), 0);
  EXPECT_EQ(run({"--help"}), 0);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(run({"--bogus"}), 2);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_NE(err.find("--bogus"), std::string::npos);
  EXPECT_EQ(run({"no-such-command"}), 2);
}

TEST(CommandLine, ReplayWritesTheAudioOrOneErrorLineAndNoFile) {
  const auto dir = std::filesystem::temp_directory_path() / "vornaby_cli_test";
  std::filesystem::create_directories(dir);
  const std::string good = (dir / "good.trace").string(), bad = (dir / "bad.trace").string();
  std::ofstream(good) << "vornaby-trace 1\nclock 1000\n0 out 0x43 0xb6\n0 out 0x42 0xa9\n0 out 0x42 4\n"
                         "1 out 0x61 3\n100 out 0x61 0\n200 end\n";
  std::ofstream(bad) << "vornaby-trace 1\nclock 1000\n0 out 0x43 0xb6\n5 out 0x42 0xa9\n4 end\n";
  const std::string wav = (dir / "out.wav").string(), flac = (dir / "out.flac").string();
  std::filesystem::remove(wav);
  EXPECT_EQ(run({"replay", good, "-o", flac}), 0);
  EXPECT_GT(std::filesystem::file_size(flac), 100u);

  ::testing::internal::CaptureStderr();
  EXPECT_EQ(run({"replay", bad, "-o", wav}), 1);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("line 5: time goes backwards"), std::string::npos) << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1);
  EXPECT_FALSE(std::filesystem::exists(wav));
  EXPECT_EQ(run({"replay", (dir / "missing.trace").string(), "-o", wav}), 1);
  EXPECT_FALSE(std::filesystem::exists(wav));
  std::filesystem::remove_all(dir);
}

}  // namespace
