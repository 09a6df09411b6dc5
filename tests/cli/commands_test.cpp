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

namespace {

namespace fs = std::filesystem;

struct Result {
  int status = -1;
  std::string out;
  std::string err;
};

std::string binary() {
  if (const char* b = std::getenv("VORNABY_BINARY")) return b;
  return (fs::read_symlink("/proc/self/exe").parent_path() / "vornaby").string();
}

Result vornaby(const std::string& args, const std::string& env = "") {
  const fs::path err = fs::temp_directory_path() / ("vornaby-cli-" + std::to_string(getpid()) + ".err");
  Result r;
  std::FILE* p =
      popen((env + " " + binary() + " " + args + " 2>" + err.string() + " </dev/null").c_str(), "r");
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

int lines(const std::string& s) { return static_cast<int>(std::count(s.begin(), s.end(), '\n')); }

TEST(Commands, ListShowsEveryItemInMenuOrder) {
  const Result r = vornaby("list");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(lines(r.out), 1 + 77) << "a header, then tags 2 to 84 less the six bar entries after Voodoo";
  EXPECT_NE(r.out.find("Voodoo       0  SwansoN    fx_swanson"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Voodoo       4  SWeep      none"), std::string::npos);
  EXPECT_NE(r.out.find("Voodoo      10  QUIT!      farewell_screen"), std::string::npos);
  EXPECT_NE(r.out.find("processor-timed"), std::string::npos);
  EXPECT_LT(r.out.find("Voodoo"), r.out.find("AsseMbler  16  Beep3"));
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

TEST(Commands, RenderWritesOneFileOrOnePerRoutine) {
  const fs::path dir = fs::temp_directory_path() / ("vornaby-cli-render-" + std::to_string(getpid()));
  const Result one = vornaby("render SwansoN -o " + (dir / "one.wav").string());
  // render makes no folder for a single file
  EXPECT_NE(one.status, 0);
  fs::create_directories(dir);
  ASSERT_EQ(vornaby("render SwansoN -o " + (dir / "one.wav").string()).status, 0);
  // 44-byte header, 16-bit samples: 961 ms at 48 kHz.
  EXPECT_NEAR(static_cast<double>(fs::file_size(dir / "one.wav") - 44) / 2 / 48.0, 961.2, 1.0);

  const Result all = vornaby("render --all --format flac -o " + (dir / "all").string());
  ASSERT_EQ(all.status, 0) << all.err;
  int files = 0;
  for (const auto& e : fs::directory_iterator(dir / "all")) files += e.path().extension() == ".flac";
  EXPECT_EQ(files, 68);
  EXPECT_TRUE(fs::exists(dir / "all" / "fx_thrill.flac")) << "Thrill shares CHase's code but has its name";
  EXPECT_TRUE(fs::exists(dir / "all" / "fx_chase.flac"));

  EXPECT_EQ(vornaby("render SwansoN Shirk -o " + (dir / "two").string()).status, 0);
  EXPECT_TRUE(fs::exists(dir / "two" / "fx_shirk.wav"));
  EXPECT_EQ(vornaby("render -o " + dir.string()).status, 2) << "neither a name nor --all";
  fs::remove_all(dir);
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
