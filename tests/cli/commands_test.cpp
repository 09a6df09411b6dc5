// SPDX-License-Identifier: GPL-3.0-or-later
// The command line as a user meets it: the built program run with arguments.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/pty_run.h"
#include "support/vornaby_binary.h"

namespace {

namespace fs = std::filesystem;

struct Result {
  int status = -1;
  std::string out;
  std::string err;
};

using testing_support::vornaby_binary;

Result vornaby(const std::string& args, const std::string& env = "") {
  const fs::path err = fs::temp_directory_path() / ("vornaby-cli-" + std::to_string(getpid()) + ".err");
  Result r;
  std::FILE* p =
      popen((env + " " + vornaby_binary() + " " + args + " 2>" + err.string() + " </dev/null").c_str(), "r");
  if (!p) return r;
  char buf[4096];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) r.out.append(buf, n);
  const int rc = pclose(p);
  r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  std::ifstream e(err);
  std::stringstream ss;
  ss << e.rdbuf();
  r.err = ss.str();
  fs::remove(err);
  return r;
}

// Standard output of a shell command line.
std::string output_of(const std::string& command) {
  std::string out;
  std::FILE* p = popen(command.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  pclose(p);
  return out;
}

int lines(const std::string& s) { return static_cast<int>(std::count(s.begin(), s.end(), '\n')); }

std::string first_line(const std::string& s) { return s.substr(0, s.find('\n')); }

std::string replaced(std::string s, const std::string& from, const std::string& to) {
  for (std::size_t at; (at = s.find(from)) != std::string::npos;) s.replace(at, from.size(), to);
  return s;
}

// Command lines that are refused before anything runs: the status, the first line of
// standard error (DIR stands for a fresh folder) and nothing on standard output or on disk.
TEST(Commands, RefusedCommandLinesSayWhyInOneLineWithStatus2) {
  struct Case {
    const char* args;
    const char* error;
  };
  const Case cases[] = {
      // Global options, before and after the subcommand.
      {"--cpu 386sx-16 trace siren --cpu 486dx-33",
       "vornaby: --cpu is given twice; see vornaby trace --help"},
      {"trace siren --cpu 486dx-33 --cpu 486dx-33",
       "vornaby: --cpu is given twice; see vornaby trace --help"},
      {"trace siren --cpu 8088",
       "vornaby: --cpu \"8088\" is not a preset; the presets are 386sx-16, 486dx-33, 486dx2-66 (default) and "
       "pentium-100"},
      {"--cpu '' list",
       "vornaby: --cpu \"\" is not a preset; the presets are 386sx-16, 486dx-33, 486dx2-66 "
       "(default) and pentium-100"},
      {"trace siren --cpu", "vornaby: --cpu needs a value; see vornaby trace --help"},
      {"--cpu 386sx-16 replay DIR/t -o DIR/t.wav",
       "vornaby: --cpu does not apply to replay; see vornaby replay --help"},
      {"replay DIR/t -o DIR/t.wav --cpu 386sx-16",
       "vornaby: --cpu does not apply to replay; see vornaby replay --help"},
      {"--cpu 386sx-16 --screen-test", "vornaby: --cpu does not apply to --screen-test; see vornaby --help"},
      // What runs without a subcommand applies to none.
      {"--window list", "vornaby: --window does not apply to list; see vornaby list --help"},
      {"--window headless --keys Esc",
       "vornaby: --window does not apply to headless; see vornaby headless --help"},
      {"--window --scale 2 --no-aspect trace siren",
       "vornaby: --window does not apply to trace; see vornaby trace --help"},
      {"--screen-test list", "vornaby: --screen-test does not apply to list; see vornaby list --help"},
      {"--scale 2 list", "vornaby: --scale requires --window; see vornaby list --help"},
      // The parser's own cases, in the program's words.
      {"-- list", "vornaby: unexpected argument \"list\"; see vornaby --help"},
      {"bogus", "vornaby: \"bogus\" is not a subcommand; see vornaby --help"},
      {"--bogus", "vornaby: unknown option \"--bogus\"; see vornaby --help"},
      {"trace siren --bogus", "vornaby: unknown option \"--bogus\"; see vornaby trace --help"},
      {"trace siren shirk", "vornaby: unexpected argument \"shirk\"; see vornaby trace --help"},
      {"trace", "vornaby: NAME is required; see vornaby trace --help"},
      {"headless", "vornaby: --keys is required; see vornaby headless --help"},
      {"render -o DIR", "vornaby: NAME or --all is required; see vornaby render --help"},
      {"render --all swanson -o DIR",
       "vornaby: NAME and --all do not go together; see vornaby render --help"},
      {"render swanson -o DIR/a.wav -o DIR/b.wav",
       "vornaby: --output is given twice; see vornaby render --help"},
      {"list --json --json", "vornaby: --json is given twice; see vornaby list --help"},
      {"render --all --all -o DIR", "vornaby: --all is given twice; see vornaby render --help"},
      {"trace siren --full --full", "vornaby: --full is given twice; see vornaby trace --help"},
      {"headless --keys Esc --png DIR/a.png --aspect --aspect",
       "vornaby: --aspect is given twice; see vornaby headless --help"},
      {"--window --scale 0", "vornaby: --scale \"0\" is not allowed; it takes 1 to 8; see vornaby --help"},
      {"headless --keys Esc --png DIR/a.png --scale 9",
       "vornaby: --scale \"9\" is not allowed; it takes 1 to 8; see vornaby headless --help"},
      {"render swanson --format ogg -o DIR/x.ogg",
       "vornaby: --format \"ogg\" is not allowed; it takes wav or flac; see vornaby render --help"},
      // Output names.
      {"render swanson shirk -o DIR/new.wav",
       "vornaby: -o \"DIR/new.wav\" is a .wav name; several effects need a folder; see vornaby render "
       "--help"},
      {"render swanson --format flac -o DIR/x.wav",
       "vornaby: -o \"DIR/x.wav\" is a .wav name but --format is flac; see vornaby render --help"},
      {"render swanson -o DIR/x.ogg",
       "vornaby: -o \"DIR/x.ogg\": the name must end in .wav or .flac; see vornaby render --help"},
      {"render swanson -o ''", "vornaby: -o is given an empty name; see vornaby render --help"},
      {"render swanson shirk -o -",
       "vornaby: -o \"-\" is not a folder; several effects need one; see vornaby render --help"},
      {"spectrogram siren -o DIR/x.jpg",
       "vornaby: -o \"DIR/x.jpg\": the picture is PNG, the name must end in .png; see vornaby spectrogram "
       "--help"},
      {"replay DIR/t -o DIR/t.mp3",
       "vornaby: -o \"DIR/t.mp3\": the name must end in .wav or .flac; see vornaby replay --help"},
      {"headless --keys Esc --screen DIR/a.wav --audio DIR/a.wav",
       "vornaby: --screen and --audio name the same file \"DIR/a.wav\"; see vornaby headless --help"},
      {"headless --keys Esc --audio ''",
       "vornaby: --audio is given an empty name; see vornaby headless --help"},
      // The loudspeaker and its volume.
      {"render swanson --speaker nosuch -o DIR/s.wav",
       "vornaby: --speaker \"nosuch\" is not a speaker model; the models are ideal, cone, piezo"},
      {"--volume abc render swanson -o DIR/s.wav",
       "vornaby: --volume \"abc\" is not a gain from -60 to +12 dB"},
      {"render swanson --volume 200 -o DIR/s.wav",
       "vornaby: --volume \"200\" is not a gain from -60 to +12 dB"},
      {"trace siren --speaker cone", "vornaby: --speaker does not apply to trace; see vornaby trace --help"},
      // Jobs.
      {"render --all -j 0 -o DIR",
       "vornaby: --jobs \"0\" is not a number of jobs, 1 or more; see vornaby render --help"},
      {"render --all --jobs -2 -o DIR",
       "vornaby: --jobs \"-2\" is not a number of jobs, 1 or more; see vornaby render --help"},
      {"render --all --jobs many -o DIR",
       "vornaby: --jobs \"many\" is not a number of jobs, 1 or more; see vornaby render --help"},
      {"render --all -j '' -o DIR",
       "vornaby: --jobs \"\" is not a number of jobs, 1 or more; see vornaby render --help"},
      // Every name list shows is known.
      {"trace QUIT!", "vornaby: \"QUIT!\" plays nothing: the item leaves the demo"},
      {"play farewell_screen", "vornaby: \"farewell_screen\" plays nothing: the item leaves the demo"},
      {"render sweep -o DIR/s.wav", "vornaby: \"sweep\" plays nothing: the item has no routine"},
  };
  const fs::path dir = fs::temp_directory_path() / ("vornaby-cli-refused-" + std::to_string(getpid()));
  for (const Case& c : cases) {
    fs::remove_all(dir);
    fs::create_directories(dir);
    const Result r = vornaby(replaced(c.args, "DIR", dir.string()));
    EXPECT_EQ(r.status, 2) << c.args;
    EXPECT_EQ(first_line(r.err), replaced(c.error, "DIR", dir.string())) << c.args;
    EXPECT_EQ(lines(r.err), 1) << c.args;
    EXPECT_TRUE(r.out.empty()) << c.args;
    EXPECT_TRUE(fs::is_empty(dir)) << c.args << " left something behind";
  }
  fs::remove_all(dir);
}

// Two outputs of one run that reach one file, however they are spelt, are refused before
// anything is written. In DIR: old.png and old.wav (hard links of one file), link.png (a
// symlink to old.png), dangling.png (a symlink to new.png, still to be made), fx_swanson.wav
// and fx_shirk.wav (a symlink to it).
TEST(Commands, TwoOutputsOfOneRunThatReachOneFileAreRefused) {
  struct Case {
    const char* args;
    const char* error;
  };
  const Case cases[] = {
      // A new file, spelt two ways: relative and ./, relative and absolute, through a folder
      // and back.
      {"headless --keys Esc --screen ./b.wav --audio b.wav",
       "--screen and --audio name the same file \"b.wav\""},
      {"headless --keys Esc --screen DIR/c.wav --audio c.wav",
       "--screen and --audio name the same file \"c.wav\""},
      {"headless --keys Esc --screen d.png --png sub/../d.png",
       "--screen and --png name the same file \"sub/../d.png\""},
      {"headless --keys Esc --screen DIR/dangling.png --png new.png",
       "--screen and --png name the same file \"new.png\""},
      // A file that exists, through a symlink or a second hard link.
      {"headless --keys Esc --screen link.png --png DIR/old.png",
       "--screen and --png name the same file \"DIR/old.png\""},
      {"headless --keys Esc --audio old.wav --png old.png",
       "--audio and --png name the same file \"old.png\""},
      // Standard output, where the screen goes unless --screen says otherwise.
      {"headless --keys Esc --audio -", "the screen on standard output and --audio name the same file \"-\""},
      {"headless --keys Esc --audio DIR/out.flac >>DIR/out.flac",
       "the screen on standard output and --audio name the same file \"DIR/out.flac\""},
      {"headless --keys Esc --screen - --png /dev/stdout",
       "--screen and --png name the same file \"/dev/stdout\""},
      // The files of a folder render.
      {"render swanson fx_swanson -o DIR",
       "\"swanson\" and \"fx_swanson\" name the same file \"DIR/fx_swanson.wav\""},
      {"render swanson shirk -o .", "\"swanson\" and \"shirk\" name the same file \"./fx_shirk.wav\""},
  };
  const fs::path dir = fs::temp_directory_path() / ("vornaby-cli-same-" + std::to_string(getpid()));
  const auto make_fixture = [&] {
    fs::remove_all(dir);
    fs::create_directories(dir / "sub");
    std::ofstream(dir / "old.png") << "old";
    fs::create_hard_link(dir / "old.png", dir / "old.wav");
    fs::create_symlink("old.png", dir / "link.png");
    fs::create_symlink("new.png", dir / "dangling.png");
    std::ofstream(dir / "fx_swanson.wav") << "old";
    fs::create_symlink("fx_swanson.wav", dir / "fx_shirk.wav");
    std::ofstream(dir / "out.flac") << "old";
  };
  const auto listing = [&] {
    std::string names;
    for (const auto& e : fs::recursive_directory_iterator(dir))
      names += e.path().string() + " " +
               std::to_string(fs::symlink_status(e.path()).type() == fs::file_type::regular
                                  ? fs::file_size(e.path())
                                  : 0) +
               "\n";
    return names;
  };
  for (const Case& c : cases) {
    make_fixture();
    const std::string before = listing();
    // Run in DIR, so that relative and absolute names meet.
    const Result r = vornaby(replaced(c.args, "DIR", dir.string()), "cd " + dir.string() + " &&");
    EXPECT_EQ(r.status, 2) << c.args;
    EXPECT_EQ(first_line(r.err).substr(0, first_line(r.err).rfind(';')),
              "vornaby: " + replaced(c.error, "DIR", dir.string()))
        << c.args;
    EXPECT_EQ(lines(r.err), 1) << c.args;
    EXPECT_EQ(listing(), before) << c.args << " wrote something";
  }
  // Distinct files, and a device that takes any number of writers, are not refused.
  make_fixture();
  EXPECT_EQ(
      vornaby("headless --keys Alt-X --screen a.txt --audio a.wav --png a.png", "cd " + dir.string() + " &&")
          .status,
      0);
  EXPECT_EQ(vornaby("headless --keys Alt-X --screen /dev/null --audio /dev/null --png /dev/null").status, 0);
  fs::remove_all(dir);
}

// VORNABY_SPEAKER chooses the model where --speaker does not; a bad one is refused by the
// commands that make sound, and means nothing to the others.
// Renders run in parallel (the longest, expire, with its sound on a thread of its own) and
// give the files a one-job run gives, byte for byte.
TEST(Commands, ParallelRendersWriteTheSameFilesAsOneJob) {
  const fs::path dir = fs::temp_directory_path() / ("vornaby-cli-jobs-" + std::to_string(getpid()));
  const char* names = "expire arcade1 ringing swanson fart karate";
  ASSERT_EQ(vornaby(std::string("render ") + names + " -j 1 -o " + (dir / "one").string()).status, 0);
  ASSERT_EQ(vornaby(std::string("render ") + names + " --jobs 4 --format flac -o " + (dir / "fourf").string())
                .status,
            0);
  ASSERT_EQ(
      vornaby(std::string("render ") + names + " -j 1 --format flac -o " + (dir / "onef").string()).status,
      0);
  ASSERT_EQ(vornaby(std::string("render ") + names + " --jobs 4 -o " + (dir / "four").string()).status, 0);
  const auto bytes = [](const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  int files = 0;
  for (const auto& [one, four] : {std::pair{"one", "four"}, std::pair{"onef", "fourf"}})
    for (const auto& e : fs::directory_iterator(dir / one)) {
      ++files;
      EXPECT_EQ(bytes(e.path()), bytes(dir / four / e.path().filename())) << e.path();
    }
  EXPECT_EQ(files, 12);
  fs::remove_all(dir);
}

TEST(Commands, TheSpeakerModelComesFromTheEnvironmentUnlessGiven) {
  const fs::path dir = fs::temp_directory_path() / ("vornaby-cli-speaker-" + std::to_string(getpid()));
  fs::create_directories(dir);
  const auto wav = [&](const char* name) { return (dir / name).string(); };
  ASSERT_EQ(vornaby("render karate --speaker piezo -o " + wav("given.wav")).status, 0);
  ASSERT_EQ(vornaby("render karate -o " + wav("env.wav"), "VORNABY_SPEAKER=piezo").status, 0);
  ASSERT_EQ(vornaby("render karate --speaker cone -o " + wav("over.wav"), "VORNABY_SPEAKER=piezo").status, 0);
  ASSERT_EQ(vornaby("render karate -o " + wav("default.wav")).status, 0);
  const auto bytes = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  EXPECT_EQ(bytes(wav("given.wav")), bytes(wav("env.wav")));
  EXPECT_EQ(bytes(wav("over.wav")), bytes(wav("default.wav")));
  EXPECT_NE(bytes(wav("given.wav")), bytes(wav("default.wav")));

  const Result bad = vornaby("render karate -o " + wav("bad.wav"), "VORNABY_SPEAKER=horn");
  EXPECT_EQ(bad.status, 2);
  EXPECT_EQ(first_line(bad.err),
            "vornaby: VORNABY_SPEAKER \"horn\" is not a speaker model; the models are ideal, cone, piezo");
  EXPECT_FALSE(fs::exists(wav("bad.wav")));
  EXPECT_EQ(vornaby("trace karate", "VORNABY_SPEAKER=horn").status, 0);
  EXPECT_EQ(vornaby("render karate --speaker cone -o " + wav("given2.wav"), "VORNABY_SPEAKER=horn").status, 0)
      << "the variable only stands in for --speaker";
  EXPECT_EQ(bytes(wav("given2.wav")), bytes(wav("default.wav")));
  fs::remove_all(dir);
}

TEST(Commands, UnknownNamesGetOneLineWithCloseMatchesAndStatus2) {
  const Result typo = vornaby("trace swanon");
  EXPECT_EQ(typo.status, 2);
  EXPECT_EQ(lines(typo.err), 1) << typo.err;
  EXPECT_NE(typo.err.find("swanson"), std::string::npos) << typo.err;
  EXPECT_TRUE(typo.out.empty());

  const Result none = vornaby("trace qqqqqqqq");
  EXPECT_EQ(none.status, 2);
  EXPECT_EQ(lines(none.err), 1) << none.err;

  const Result cpu = vornaby("headless --keys Esc --cpu 8088");
  EXPECT_EQ(cpu.status, 2);
  EXPECT_EQ(lines(cpu.err), 1) << cpu.err;
  EXPECT_NE(cpu.err.find("486dx2-66"), std::string::npos) << cpu.err;
}

TEST(Commands, TraceSummarisesAnEffectByRoutineOrLabel) {
  const Result by_routine = vornaby("trace fx_swanson");
  const Result by_label = vornaby("trace '  SwansoN '");
  ASSERT_EQ(by_routine.status, 0) << by_routine.err;
  EXPECT_EQ(by_routine.out, by_label.out);
  for (const char* line : {"control_words: 120\n", "divisor_loads: 120\n", "gate_opens: 120\n",
                           "gate_closes: 120\n", "tone_on_calls: 120\n", "masked: no\n", "duration_ms: "})
    EXPECT_NE(by_routine.out.find(line), std::string::npos) << line << by_routine.out;

  const Result none = vornaby("trace sweep");
  EXPECT_EQ(none.status, 2) << "an item that plays nothing has nothing to trace";

  // The console's bell is the BIOS's own: Beep3 itself writes no port.
  const Result bell = vornaby("trace beep3");
  for (const char* line : {"\ncontrol_words: 0\n", "\ngate_opens: 0\n", "\nbios_control_words: 1\n",
                           "\nbios_divisor_loads: 1\n", "\nbios_gate_opens: 1\n", "\nbios_gate_closes: 1\n"})
    EXPECT_NE(("\n" + bell.out).find(line), std::string::npos) << line << bell.out;
}

TEST(Commands, HeadlessEndsWithTheDemosStatusOr3WhenTheKeysRunOut) {
  const fs::path screen = fs::temp_directory_path() / ("vornaby-cli-" + std::to_string(getpid()) + ".screen");
  const Result out = vornaby("headless --keys 'Enter Esc Esc' --screen " + screen.string());
  EXPECT_EQ(out.status, 0) << out.err;
  std::ifstream s(screen);
  std::string first;
  std::getline(s, first);
  EXPECT_EQ(first.substr(0, 6), "░░") << "the farewell picture";

  const Result waiting = vornaby("headless --keys 'Enter Down'");
  EXPECT_EQ(waiting.status, 3);
  EXPECT_EQ(lines(waiting.err), 1) << waiting.err;
  EXPECT_EQ(lines(waiting.out), 51) << "the screen it waits on, dumped to standard output";
  EXPECT_NE(waiting.out.find("cursor 3 3"), std::string::npos) << "on Shirk";

  const Result bad = vornaby("headless --keys 'Enter Sideways'");
  EXPECT_EQ(bad.status, 2);
  EXPECT_NE(bad.err.find("Sideways"), std::string::npos);
  fs::remove(screen);
}

// What trace --full writes, replay turns into the very file render writes: for a poll-timed
// effect, one whose polls an interrupt breaks, a count-down-timed one, one the BIOS clock
// times, a glide (its divisors stepped) and one that changes its tone at every wait of no
// length (its divisors listed), under both speaker models that differ.
TEST(Commands, AFullTraceReplaysToTheBytesOfTheRender) {
  const fs::path dir = fs::temp_directory_path() / ("vornaby-cli-replay-" + std::to_string(getpid()));
  fs::create_directories(dir);
  const auto bytes = [](const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  for (const char* name : {"swanson", "delicious", "fart", "ringing", "siren", "temper"}) {
    for (const char* speaker : {"cone", "ideal"}) {
      const fs::path trace = dir / (std::string(name) + ".trace");
      const fs::path replayed = dir / "replayed.wav", rendered = dir / "rendered.wav";
      const std::string opts = std::string(" --speaker ") + speaker + " -o ";
      ASSERT_EQ(vornaby(std::string("trace ") + name + " --full >" + trace.string()).status, 0) << name;
      ASSERT_EQ(vornaby("replay " + trace.string() + opts + replayed.string()).status, 0) << name;
      ASSERT_EQ(vornaby(std::string("render ") + name + opts + rendered.string()).status, 0) << name;
      EXPECT_GT(fs::file_size(rendered), 2000u) << name;
      EXPECT_TRUE(bytes(replayed) == bytes(rendered)) << name << " " << speaker;
      EXPECT_EQ(bytes(trace).rfind("vornaby-trace 3\n", 0), 0u) << name;
    }
  }
  fs::remove_all(dir);
}

TEST(Commands, RenderWritesOneFileOrOnePerRoutine) {
  const fs::path dir = fs::temp_directory_path() / ("vornaby-cli-render-" + std::to_string(getpid()));
  const Result one = vornaby("render SwansoN -o " + (dir / "one.wav").string());
  // render makes no folder for a single file
  EXPECT_NE(one.status, 0);
  fs::create_directories(dir);
  ASSERT_EQ(vornaby("render SwansoN --speaker ideal -o " + (dir / "ideal.wav").string()).status, 0);
  // 44-byte header, 16-bit samples: 962.5 ms at 48 kHz.
  EXPECT_NEAR(static_cast<double>(fs::file_size(dir / "ideal.wav") - 44) / 2 / 48.0, 962.5, 1.0);
  // The default cone adds its decay, at most 50 ms.
  ASSERT_EQ(vornaby("render SwansoN -o " + (dir / "one.wav").string()).status, 0);
  const double cone_ms = static_cast<double>(fs::file_size(dir / "one.wav") - 44) / 2 / 48.0;
  EXPECT_GT(cone_ms, 962.5);
  EXPECT_LE(cone_ms, 962.5 + 50 + 1);

  const Result all = vornaby("render --all --format flac -o " + (dir / "all").string());
  ASSERT_EQ(all.status, 0) << all.err;
  int files = 0;
  for (const auto& e : fs::directory_iterator(dir / "all")) files += e.path().extension() == ".flac";
  EXPECT_EQ(files, 68);
  EXPECT_TRUE(fs::exists(dir / "all" / "fx_thrill.flac")) << "Thrill shares CHase's code but has its name";
  EXPECT_TRUE(fs::exists(dir / "all" / "fx_chase.flac"));

  EXPECT_EQ(vornaby("render SwansoN Shirk -o " + (dir / "two").string()).status, 0);
  EXPECT_TRUE(fs::exists(dir / "two" / "fx_shirk.wav"));
  // One name and an existing folder: the file goes into it, named after the routine.
  ASSERT_EQ(vornaby("render karate --format flac -o " + (dir / "two").string()).status, 0);
  EXPECT_TRUE(fs::exists(dir / "two" / "fx_karate.flac"));
  EXPECT_EQ(vornaby("render karate -o " + (dir / "three/").string()).status, 0)
      << "a name ending in / is a folder";
  EXPECT_TRUE(fs::exists(dir / "three" / "fx_karate.wav"));
  EXPECT_EQ(vornaby("render karate --format flac -o " + (dir / "one.FLAC").string()).status, 0)
      << "an extension that agrees, in any case";
  fs::create_directories(dir / "folder.wav");
  EXPECT_EQ(vornaby("render karate shirk -o " + (dir / "folder.wav").string()).status, 0)
      << "an existing folder, whatever its name";
  EXPECT_TRUE(fs::exists(dir / "folder.wav" / "fx_shirk.wav"));
  EXPECT_EQ(vornaby("render -o " + dir.string()).status, 2) << "neither a name nor --all";
  fs::remove_all(dir);
}

// Every FLAC file carries the MD5 of its samples: flac's own test passes it, warnings
// counting as errors, and it is the MD5 of the samples flac decodes.
TEST(Commands, EveryFlacFileCarriesTheMd5OfItsSamples) {
  if (std::system(
          "command -v flac >/dev/null && command -v metaflac >/dev/null && command -v md5sum >/dev/null") !=
      0)
    GTEST_SKIP() << "no flac, metaflac or md5sum (scripts/install-deps brings them)";
  const fs::path dir = fs::temp_directory_path() / ("vornaby-cli-md5-" + std::to_string(getpid()));
  ASSERT_EQ(vornaby("render --all --format flac -o " + dir.string()).status, 0);
  int files = 0;
  for (const auto& e : fs::directory_iterator(dir)) {
    ++files;
    const std::string file = e.path().string();
    EXPECT_EQ(std::system(("flac -t -w -s " + file + " 2>/dev/null").c_str()), 0) << file;
    const std::string stored = output_of("metaflac --show-md5sum " + file);
    const std::string decoded =
        output_of("flac -d -s -c --force-raw-format --endian=little --sign=signed " + file + " | md5sum");
    ASSERT_EQ(stored.size(), 33u) << file << stored;
    EXPECT_NE(stored, std::string(32, '0') + "\n") << file << ": no MD5";
    EXPECT_EQ(stored.substr(0, 32), decoded.substr(0, 32)) << file;
  }
  EXPECT_EQ(files, 68);
  fs::remove_all(dir);
}

// Sound and pictures are not written to a terminal; the screen as text is.
TEST(Commands, BinaryFilesAreNotWrittenToATerminal) {
  using namespace std::chrono_literals;
  const std::pair<const char*, const char*> cases[] = {
      {"render karate -o -", "vornaby: -o \"-\": standard output is a terminal, which takes no binary file"},
      {"headless --keys Alt-X --screen /dev/null --png /dev/stdout",
       "vornaby: --png \"/dev/stdout\": standard output is a terminal, which takes no binary file"},
  };
  for (const auto& [args, line] : cases) {
    testing_support::PtyRun pty("exec " + vornaby_binary() + " " + args);
    EXPECT_EQ(pty.wait_exit(5s), 2) << args;
    EXPECT_NE(pty.output().find(line), std::string::npos) << args << ": " << pty.output();
  }
  testing_support::PtyRun screen("exec " + vornaby_binary() + " headless --keys Alt-X --screen -");
  EXPECT_EQ(screen.wait_exit(5s), 0);
  EXPECT_NE(screen.output().find("cursor"), std::string::npos) << screen.output();
}

TEST(Commands, PlayWithoutASoundCardSaysSoInOneLine) {
  const Result r = vornaby("play swanson", "SDL_AUDIODRIVER=no-such-driver");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(lines(r.err), 1) << r.err;
  EXPECT_EQ(vornaby("play nothing-like-this").status, 2);
}

// SDL's disk driver stands in for a card unplugged after 64 KiB (a third of a second) of
// sound: it writes to a file, writes past the shell's file size limit fail, and SDL reports
// the device gone.
std::string card_going_away(const fs::path& file) {
  return "trap '' XFSZ; ulimit -f 128; SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=" + file.string();
}

TEST(Commands, PlayGoesOnSilentlyWhenTheCardGoesAwayAndSaysSoAtTheEnd) {
  const fs::path raw = fs::temp_directory_path() / ("vornaby-cli-" + std::to_string(getpid()) + ".raw");
  const auto start = std::chrono::steady_clock::now();
  const Result r = vornaby("play swanson demon", card_going_away(raw));
  const auto took = std::chrono::steady_clock::now() - start;
  fs::remove(raw);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "vornaby: the sound card went away during play; the rest was silent\n");
  // SwansoN and Demon last 2.16 s; silent, they still take their time.
  EXPECT_GE(took, std::chrono::milliseconds(1900));
}

TEST(Commands, HeadlessWritesTheSoundOfTheWholeRun) {
  const fs::path wav = fs::temp_directory_path() / ("vornaby-cli-" + std::to_string(getpid()) + ".wav");
  // Alarms, Karate (one second), Esc, Esc, then the farewell's second.
  const Result r = vornaby("headless --keys 'a k Esc Esc' --screen /dev/null --audio " + wav.string());
  ASSERT_EQ(r.status, 0) << r.err;
  const double seconds = static_cast<double>(fs::file_size(wav) - 44) / 2 / 48000.0;
  EXPECT_GT(seconds, 2.0);
  EXPECT_LT(seconds, 2.01);
  fs::remove(wav);
}

}  // namespace
