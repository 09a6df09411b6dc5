// SPDX-License-Identifier: GPL-3.0-or-later
// Effect files on the command line: every command that takes an effect's name takes a file,
// and runs it as it runs the routine the file copies (the same trace, byte for byte, and the
// same audio file); a file with a fault gets one line, status 2, and nothing else.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/cli.h"

namespace {

namespace fs = std::filesystem;

struct Outcome {
  int status;
  std::string out;
  std::string err;
};

Outcome run(std::vector<std::string> args) {
  args.insert(args.begin(), "vornaby");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  const int status = cli::run_cli(static_cast<int>(argv.size()), argv.data());
  std::string out = ::testing::internal::GetCapturedStdout();
  return {status, std::move(out), ::testing::internal::GetCapturedStderr()};
}

std::string demo_effect(const std::string& name) {
  return std::string(VORNABY_TEST_DATA) + "/effects/" + name + ".vfx";
}

std::string bytes_of(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

struct TempDir {
  fs::path path = fs::temp_directory_path() / ("vornaby-vfx-" + std::to_string(getpid()));
  TempDir() { fs::create_directories(path); }
  ~TempDir() { fs::remove_all(path); }
  std::string file(const std::string& name, const std::string& text) const {
    std::ofstream(path / name, std::ios::binary) << text;
    return (path / name).string();
  }
};

TEST(EffectFiles, TraceAFileAsTheRoutineItCopies) {
  struct Case {
    const char* name;
    const char* cpu;
  };
  // Waits against the timer, clock ticks, count-downs with interrupts served meanwhile.
  for (const Case c :
       {Case{"karate", "386sx-16"}, Case{"ringing", "486dx2-66"}, Case{"arcade1", "pentium-100"}}) {
    const Outcome routine = run({"trace", c.name, "--full", "--cpu", c.cpu});
    const Outcome file = run({"trace", demo_effect(c.name), "--full", "--cpu", c.cpu});
    ASSERT_EQ(routine.status, 0) << routine.err;
    ASSERT_EQ(file.status, 0) << file.err;
    EXPECT_GT(routine.out.size(), 1000u);
    EXPECT_TRUE(file.out == routine.out) << c.name << " on " << c.cpu;
  }
  EXPECT_EQ(run({"trace", demo_effect("siren"), "--cpu", "pentium-100"}).out,
            run({"trace", "siren", "--cpu", "pentium-100"}).out);
}

TEST(EffectFiles, RenderFilesAndRoutinesAlikeOneOrSeveral) {
  const TempDir dir;
  const std::string one = (dir.path / "karate.wav").string();
  const std::string routine = (dir.path / "routine.flac").string();
  ASSERT_EQ(run({"render", demo_effect("karate"), "-o", one}).status, 0);
  ASSERT_EQ(run({"render", "karate", "-o", (dir.path / "routine.wav").string()}).status, 0);
  EXPECT_TRUE(bytes_of(one) == bytes_of(dir.path / "routine.wav")) << "the same samples, byte for byte";
  ASSERT_EQ(
      run({"render", demo_effect("fart"), "--speaker", "piezo", "--cpu", "386sx-16", "-o", routine}).status,
      0);
  const std::string file = (dir.path / "file.flac").string();
  ASSERT_EQ(run({"render", "fart", "--speaker", "piezo", "--cpu", "386sx-16", "-o", file}).status, 0);
  EXPECT_GT(fs::file_size(file), 1000u);
  EXPECT_TRUE(bytes_of(file) == bytes_of(routine));

  // Several into a folder: a file named after the effect file, a routine after the routine.
  const Outcome several = run(
      {"render", demo_effect("karate"), "swanson", demo_effect("beep3"), "-o", (dir.path / "all").string()});
  ASSERT_EQ(several.status, 0) << several.err;
  for (const char* made : {"karate.wav", "fx_swanson.wav", "beep3.wav"})
    EXPECT_TRUE(fs::exists(dir.path / "all" / made)) << made;
}

TEST(EffectFiles, SpectrogramAndInfoNameTheFile) {
  const TempDir dir;
  const std::string png = (dir.path / "k.png").string();
  ASSERT_EQ(run({"spectrogram", demo_effect("karate"), "-o", png}).status, 0);
  EXPECT_NE(bytes_of(png).find("karate.vfx  1.000 s on 486dx2-66, cone speaker"), std::string::npos);

  // The lengths info gives are those trace measures, for the file and the routine alike.
  const std::string trace = run({"trace", "siren", "--cpu", "386sx-16"}).out;
  const auto at = trace.find("duration_ms: ");
  ASSERT_NE(at, std::string::npos) << trace;
  const std::string siren_ms = trace.substr(at + 13, trace.find('\n', at) - at - 13);

  const Outcome info = run({"info", demo_effect("karate"), "siren"});
  ASSERT_EQ(info.status, 0) << info.err;
  std::istringstream lines(info.out);
  std::string heading, karate, siren;
  std::getline(lines, heading);
  std::getline(lines, karate);
  std::getline(lines, siren);
  EXPECT_NE(heading.find("386sx-16"), std::string::npos);
  EXPECT_NE(heading.find("pentium-100"), std::string::npos);
  EXPECT_NE(karate.find("karate.vfx  timer"), std::string::npos) << karate;
  EXPECT_NE(siren.find("processor"), std::string::npos) << siren;
  EXPECT_NE(siren.find(" " + siren_ms + " "), std::string::npos) << "Siren on the 386sx-16: " << siren;

  const Outcome json = run({"--cpu", "386sx-16", "info", "--json", demo_effect("siren"), "siren"});
  ASSERT_EQ(json.status, 0) << json.err;
  EXPECT_EQ(json.out,
            "[\n  {\"effect\": \"" + demo_effect("siren") +
                "\", \"file\": true, \"timing\": [\"processor\"], \"length_ms\": {\"386sx-16\": " + siren_ms +
                "}},\n  {\"effect\": \"siren\", \"file\": false, \"timing\": [\"processor\"], "
                "\"length_ms\": {\"386sx-16\": " +
                siren_ms + "}}\n]\n");
}

// Every command meets a bad file the same way, before it plays or writes anything.
TEST(EffectFiles, AFaultIsOneLineStatus2AndNothingElse) {
  const TempDir dir;
  struct Bad {
    std::string file;
    std::string error;  // FILE stands for the file's path
  };
  const std::vector<Bad> bad = {
      {dir.file("syntax.vfx", "repeat 3 {\n  tone 440\n  wiat 10\n}\n"),
       "FILE:3:3: `wiat` is not a statement"},
      {dir.file("run.vfx", "let z = 0\ntone 440\nwait 300\nwait 100 / z\n"), "FILE:4:10: division by zero"},
      {dir.file("long.vfx", "tone 440\nrepeat 11 {\n  wait 60000\n}\n"),
       "FILE:3:3: the effect runs past its bound of 10 minutes of virtual time on 486dx2-66"},
      {dir.file("text.vfx", "tone 440 # \xFF\n"), "FILE:1:12: the file is not UTF-8 text (byte 0xFF)"},
      {dir.file("large.vfx", std::string(1 << 20, '#') + "\n"),
       "vornaby: FILE is larger than an effect file may be (1024 KiB)"},
      {(dir.path / "missing.vfx").string(), "vornaby: cannot read FILE: No such file or directory"},
  };
  fs::create_directories(dir.path / "folder.vfx");
  const std::string out = (dir.path / "out.wav").string();
  for (const Bad& b : bad) {
    std::string line = b.error;
    line.replace(line.find("FILE"), 4, b.file);
    const std::vector<std::vector<std::string>> commands = {
        {"play", "karate", b.file},
        {"render", b.file, "-o", out},
        {"render", "karate", b.file, "-o", (dir.path / "folder").string()},
        {"spectrogram", b.file, "-o", (dir.path / "out.png").string()},
        {"trace", b.file, "--full"},
        {"info", b.file}};
    for (const std::vector<std::string>& command : commands) {
      const Outcome r = run(command);
      EXPECT_EQ(r.status, 2) << command[0] << " " << b.file;
      EXPECT_EQ(r.err, line + "\n") << command[0];
      EXPECT_EQ(r.out, "") << command[0];
    }
    EXPECT_FALSE(fs::exists(out));
    EXPECT_FALSE(fs::exists(dir.path / "out.png"));
    EXPECT_FALSE(fs::exists(dir.path / "folder"));
  }
  const Outcome folder = run({"trace", (dir.path / "folder.vfx").string()});
  EXPECT_EQ(folder.status, 2);
  EXPECT_EQ(folder.err, "vornaby: cannot read " + (dir.path / "folder.vfx").string() + ": Is a directory\n");
}

// A count-down effect of a minute on the 486dx2-66 lasts eleven on the 386sx-16: checked on
// the processor chosen, and by info on every one.
TEST(EffectFiles, TheBoundOfTimeIsThatOfTheProcessor) {
  const TempDir dir;
  const std::string file = dir.file("drone.vfx", "mask\nrepeat 15000 {\n  spin 0\n}\nunmask\n");
  EXPECT_EQ(run({"trace", file}).status, 0);
  const Outcome slow = run({"trace", file, "--cpu", "386sx-16"});
  EXPECT_EQ(slow.status, 2);
  EXPECT_EQ(slow.err,
            file + ":3:3: the effect runs past its bound of 10 minutes of virtual time on 386sx-16\n");
  const Outcome info = run({"info", file});
  EXPECT_EQ(info.status, 2);
  EXPECT_EQ(info.err, slow.err);
  EXPECT_EQ(info.out, "");
}

}  // namespace
