#include "app/cli.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

int run(std::vector<std::string> args) {
  args.insert(args.begin(), "vornaby");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  return app::run_cli(static_cast<int>(argv.size()), argv.data());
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

}  // namespace
