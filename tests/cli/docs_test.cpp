// SPDX-License-Identifier: GPL-3.0-or-later
// The documents against the built program: the manual page has every subcommand and option
// that --help and each subcommand's --help print, where they belong; each option works where
// it is listed and nowhere else; every exit status the page names is given; the examples
// run as shown; the README's pictures are the ones the program draws.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "session/key_script.h"
#include "support/vornaby_binary.h"

namespace {

namespace fs = std::filesystem;

using testing_support::vornaby_binary;

fs::path source_dir() {
  if (const char* s = std::getenv("VORNABY_SOURCE_DIR")) return s;
  return fs::path(VORNABY_TEST_DATA).parent_path().parent_path();
}

// Standard output of the program run with `args`, which must end with `status`.
std::string output(const std::string& args, int status = 0) {
  std::string out;
  std::FILE* p = popen((vornaby_binary() + " " + args + " 2>/dev/null </dev/null").c_str(), "r");
  if (!p) return out;
  char buf[4096];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  const int rc = pclose(p);
  EXPECT_TRUE(WIFEXITED(rc) && WEXITSTATUS(rc) == status) << args << " ended with " << rc << ":\n" << out;
  return out;
}

std::string help(const std::string& command) { return output(command + " --help"); }

// What --help lists: the first word of each entry, under its heading.
struct Help {
  std::vector<std::string> options;  // each spelling: "-o" and "--output" apart
  std::vector<std::string> positionals;
  std::vector<std::string> subcommands;
  std::vector<std::string> values;  // allowed values: {wav,flac}, the CPU presets
};

Help parse_help(const std::string& text) {
  Help h;
  std::istringstream in(text);
  std::string heading;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line[0] != ' ' && line.back() == ':') heading = line;
    if (line.size() < 3 || line.compare(0, 2, "  ") != 0 || line[2] == ' ') continue;
    const std::string entry = line.substr(2, line.find(' ', 2) - 2);
    if (heading == "Subcommands:") h.subcommands.push_back(entry);
    if (heading == "Positionals:") h.positionals.push_back(entry);
    if (heading != "Options:") continue;
    std::istringstream names(entry);
    for (std::string name; std::getline(names, name, ',');) h.options.push_back(name);
    if (const auto open = line.find(":{"); open != std::string::npos) {
      std::istringstream choices(line.substr(open + 2, line.find('}', open) - open - 2));
      for (std::string v; std::getline(choices, v, ',');) h.values.push_back(v);
    }
    if (const auto list = line.find("Emulated processor:"); list != std::string::npos) {
      std::istringstream presets(line.substr(list + 19));
      for (std::string v; presets >> v;)
        if (v[0] != '(') h.values.push_back(v);
    }
  }
  return h;
}

// A line of the page as a reader sees its words: font changes and quotes dropped, escaped
// characters plain.
std::string plain_text(const std::string& line) {
  std::string plain;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '"') continue;
    if (line[i] != '\\' || i + 1 == line.size()) {
      plain += line[i];
    } else if (const char next = line[++i]; next == 'f') {
      ++i;  // \fB, \fI, \fR, \fP
    } else if (next == '(') {
      if (line.compare(i + 1, 2, "dq") == 0) plain += '"';
      i += 2;
    } else if (next == 'e') {
      plain += '\\';
    } else if (next == '-' || next == ' ') {
      plain += next;
    }
  }
  return plain;
}

// The page cut into its .SH and .SS sections, by heading.
std::map<std::string, std::string> man_sections() {
  std::ifstream in(source_dir() / "docs" / "vornaby.1");
  EXPECT_TRUE(in) << "no docs/vornaby.1 under " << source_dir();
  std::map<std::string, std::string> sections;
  std::string current;
  for (std::string line; std::getline(in, line);) {
    const std::string plain = plain_text(line);
    if (plain.starts_with(".SH ") || plain.starts_with(".SS ")) {
      current = plain.substr(4);
      current.erase(0, current.find_first_not_of(' '));
      current.erase(current.find_last_not_of(' ') + 1);
      sections[current];
      continue;
    }
    sections[current] += plain + "\n";
  }
  return sections;
}

// `word` stands on its own in `text`, not as part of a longer name or option.
bool has_word(const std::string& text, const std::string& word) {
  auto part_of_name = [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_';
  };
  for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
    const bool starts = at == 0 || !part_of_name(text[at - 1]);
    const bool ends = at + word.size() == text.size() || !part_of_name(text[at + word.size()]);
    if (starts && ends) return true;
  }
  return false;
}

TEST(ManPage, DocumentsEveryCommandAndOptionThatHelpPrints) {
  auto sections = man_sections();
  for (const char* heading : {"NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "COMMANDS", "EXIT STATUS",
                              "ENVIRONMENT", "FILES", "EXAMPLES"})
    EXPECT_TRUE(sections.count(heading)) << "no section " << heading;

  const Help top = parse_help(help(""));
  ASSERT_FALSE(top.subcommands.empty());
  ASSERT_FALSE(top.options.empty());
  for (const std::string& option : top.options)
    EXPECT_TRUE(has_word(sections["OPTIONS"], option)) << "OPTIONS lacks " << option;
  for (const std::string& value : top.values)
    EXPECT_TRUE(has_word(sections["CPU PRESETS"], value)) << "CPU PRESETS lacks " << value;

  for (const std::string& command : top.subcommands) {
    SCOPED_TRACE("vornaby " + command);
    ASSERT_TRUE(sections.count(command)) << "no .SS " << command;
    EXPECT_TRUE(has_word(sections["SYNOPSIS"], command));
    const std::string& text = sections[command];
    const Help sub = parse_help(help(command));
    // Help options are documented once, under OPTIONS, for all the subcommands.
    for (const std::string& option : sub.options)
      EXPECT_TRUE(option == "-h" || option == "--help" || has_word(text, option)) << "lacks " << option;
    for (const std::string& positional : sub.positionals)
      EXPECT_TRUE(has_word(text, positional)) << "lacks " << positional;
    for (const std::string& value : sub.values)
      EXPECT_TRUE(has_word(text, value) || has_word(sections["CPU PRESETS"], value)) << "lacks " << value;
  }
}

TEST(ManPage, HeadlessHelpAndPageNameEveryKeyTheKeyListTakes) {
  const std::string help_text = help("headless");
  const std::string page = man_sections()["headless"];
  for (std::string_view key : session::key_names()) {
    EXPECT_TRUE(has_word(help_text, std::string(key))) << "headless --help lacks " << key;
    EXPECT_TRUE(has_word(page, std::string(key))) << "the page's headless lacks " << key;
  }
}

TEST(ManPage, HelpParsingFindsWhatTheCheckRestsOn) {
  const Help render = parse_help(
      "Usage: vornaby render [OPTIONS] [NAME...]\n\nPositionals:\n  NAME TEXT ... Excludes: --all\n"
      "                              Routines\n\nOptions:\n  -h,--help                   Print\n"
      "  -o,--output TEXT REQUIRED   One name\n  --format TEXT:{wav,flac}    File type\n"
      "  --cpu PRESET                Emulated processor: 386sx-16 486dx2-66 (default)\n");
  EXPECT_EQ(render.positionals, std::vector<std::string>{"NAME"});
  EXPECT_EQ(render.options,
            (std::vector<std::string>{"-h", "--help", "-o", "--output", "--format", "--cpu"}));
  EXPECT_EQ(render.values, (std::vector<std::string>{"wav", "flac", "386sx-16", "486dx2-66"}));
  const std::string line = plain_text(R"(.BI \-o " FILE" "\fR, \fP\-\-output " FILE Ctrl\-\e \(dqa\(dq)");
  EXPECT_EQ(line, ".BI -o  FILE , --output  FILE Ctrl-\\ \"a\"");
  EXPECT_TRUE(has_word(line, "-o"));
  EXPECT_TRUE(has_word(line, "--output"));
  EXPECT_FALSE(has_word("--output", "-o"));
  EXPECT_FALSE(has_word("render --all-of-it", "--all"));
}

std::string file_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The README's pictures are those scripts/screenshots draws, and what the program draws now
// for the same keys.
TEST(Readme, ShowsThePicturesTheProgramDraws) {
  const std::string readme = file_bytes(source_dir() / "README.md");
  ASSERT_FALSE(readme.empty()) << "no README.md under " << source_dir();
  std::istringstream script(file_bytes(source_dir() / "scripts" / "screenshots"));
  int shots = 0;
  for (std::string line; std::getline(script, line);) {
    // shot NAME "KEYS"
    const auto space = line.find(' ', 5);
    if (!line.starts_with("shot ") || space == std::string::npos || line.size() < space + 3 ||
        line[space + 1] != '"' || line.back() != '"')
      continue;
    ++shots;
    const std::string name = line.substr(5, space - 5),
                      keys = line.substr(space + 2, line.size() - space - 3);
    SCOPED_TRACE(name);
    EXPECT_NE(readme.find("](docs/screens/" + name + ".png)"), std::string::npos) << "the README lacks it";
    const fs::path drawn = fs::temp_directory_path() / ("vornaby_docs_" + name + ".png");
    const std::string cmd = vornaby_binary() + " headless --keys '" + keys +
                            "' --aspect --screen /dev/null --png " + drawn.string() + " 2>/dev/null";
    const int rc = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(rc) && (WEXITSTATUS(rc) == 0 || WEXITSTATUS(rc) == 3)) << cmd;
    const std::string want = file_bytes(drawn);
    fs::remove(drawn);
    EXPECT_FALSE(want.empty());
    EXPECT_TRUE(file_bytes(source_dir() / "docs" / "screens" / (name + ".png")) == want)
        << "docs/screens/" << name << ".png is not what the program draws: run scripts/screenshots";
  }
  EXPECT_EQ(shots, 3) << "scripts/screenshots draws the main screen, a pull-down and the farewell";
}

// The exit status of a shell command line, as the shell gives it.
int status_of(const std::string& command) {
  const int rc = std::system(command.c_str());
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : 128 + WTERMSIG(rc);
}

struct TempDir {
  fs::path path = fs::temp_directory_path() / ("vornaby-docs-" + std::to_string(getpid()));
  TempDir() {
    fs::remove_all(path);
    fs::create_directories(path);
  }
  ~TempDir() { fs::remove_all(path); }
};

// Every exit status EXIT STATUS names is one the program ends with, in a case of the kind
// it names; the page names no other.
TEST(ManPage, EveryExitStatusItNamesIsOneTheProgramGives) {
  std::set<int> named;
  std::istringstream page(man_sections()["EXIT STATUS"]);
  std::string previous;
  for (std::string line; std::getline(page, line); previous = line) {
    if (previous != ".TP") continue;
    std::istringstream words(line);
    for (std::string word; words >> word;)
      if (std::isdigit(static_cast<unsigned char>(word[0]))) named.insert(std::stoi(word));
  }
  const TempDir dir;
  const std::string v = vornaby_binary();
  // The sound card's pace without one (SDL's dummy driver): the signal comes while it plays.
  const auto stopped = [&v](const char* signal) {
    return "SDL_AUDIODRIVER=dummy timeout --preserve-status -s " + std::string(signal) + " 0.5 " + v +
           " play ontimes";
  };
  const std::map<int, std::string> cases = {
      {0, v + " list"},
      {1, v + " replay " + (dir.path / "none.trace").string() + " -o " + (dir.path / "x.flac").string()},
      {2, v + " list --json --json"},
      {3, v + " headless --keys Enter"},
      {129, stopped("HUP")},
      {130, stopped("INT")},
      {131, stopped("QUIT")},
      {141, "bash -c '\"$0\" trace siren --full | head -c 1; exit ${PIPESTATUS[0]}' " + v},
      {143, stopped("TERM")},
  };
  std::set<int> given;
  for (const auto& [status, command] : cases) {
    given.insert(status);
    EXPECT_EQ(status_of(command + " >/dev/null 2>&1 </dev/null"), status) << command;
  }
  EXPECT_EQ(named, given) << "the statuses the page names, against those given here";
}

// How each option is given, with what it needs.
const std::map<std::string, std::string> kOptionUses = {
    {"--cpu", "--cpu 486dx-33"},
    {"--speaker", "--speaker piezo"},
    {"--volume", "--volume -6"},
    {"--format", "--format flac"},
    {"-j", "-j 2"},
    {"--jobs", "--jobs 2"},
    {"--json", "--json"},
    {"--full", "--full"},
    {"--all", "--all"},
    {"--keys", "--keys Alt-X"},
    {"--screen", "--screen /dev/null"},
    {"--audio", "--audio /dev/null"},
    {"--png", "--png /dev/null"},
    {"--scale", "--scale 2 --png /dev/null"},
    {"--aspect", "--aspect --png /dev/null"},
    {"-o", "-o /dev/null"},
    {"--output", "--output /dev/null"},
    {"--screen-test", "--screen-test"},
    {"--window", "--window"},
    {"--no-aspect", "--no-aspect"},
};

// The least each command needs to run.
std::string least(const std::string& command, const fs::path& dir) {
  const std::map<std::string, std::string> lines = {
      {"list", "list"},
      {"info", "info fart"},
      {"play", "play fart"},
      {"render", "render fart -o /dev/null"},
      {"spectrogram", "spectrogram fart -o /dev/null"},
      {"trace", "trace fart"},
      {"replay", "replay " + (dir / "t.trace").string() + " -o /dev/null"},
      {"headless", "headless --keys Alt-X --screen /dev/null"},
  };
  return lines.at(command);
}

// Each option works with the commands whose --help lists it (and the page, as the test above
// checks), and is refused, status 2 and one line, with every other: after the subcommand,
// and, for the program's own options, before it.
TEST(Help, EveryOptionWorksWhereItIsListedAndIsRefusedElsewhere) {
  const TempDir dir;
  std::ofstream(dir.path / "t.trace") << "vornaby-trace 1\nclock 1000\n0 out 0x43 0xb6\n0 out 0x42 0xa9\n"
                                         "0 out 0x42 4\n1 out 0x61 3\n50 out 0x61 0\n60 end\n";
  const Help top = parse_help(help(""));
  std::map<std::string, Help> commands;
  std::set<std::string> options(top.options.begin(), top.options.end());
  for (const std::string& command : top.subcommands) {
    commands[command] = parse_help(help(command));
    options.insert(commands[command].options.begin(), commands[command].options.end());
  }
  for (const char* own : {"-h", "--help", "--version"}) options.erase(own);
  const std::map<std::string, std::string> alias = {
      {"-o", "--output"}, {"--output", "-o"}, {"-j", "--jobs"}, {"--jobs", "-j"}};
  const auto run = [&](const std::string& args) {
    const int status = status_of("SDL_AUDIODRIVER=dummy " + vornaby_binary() + " " + args + " >/dev/null 2>" +
                                 (dir.path / "err").string() + " </dev/null");
    std::ifstream err(dir.path / "err");
    std::string line;
    std::getline(err, line);
    return std::pair{status, line};
  };
  for (const auto& [command, listed] : commands) {
    const std::string base = least(command, dir.path);
    const auto lists = [&listed](const std::string& option) {
      return std::find(listed.options.begin(), listed.options.end(), option) != listed.options.end();
    };
    for (const std::string& option : options) {
      ASSERT_TRUE(kOptionUses.count(option)) << option << " is new: say here how it is given";
      // One the least command line gives already (or its other spelling) works there.
      const auto other = alias.find(option);
      if (has_word(base, option) || (other != alias.end() && has_word(base, other->second))) continue;
      std::string args = base + " " + kOptionUses.at(option);
      if (command == "render" && option == "--all") args = "render --all -o " + (dir.path / "all").string();
      const auto [status, line] = run(args);
      EXPECT_EQ(status, lists(option) ? 0 : 2) << args << ": " << line;
      if (!lists(option)) {
        EXPECT_TRUE(line.find(option + " does not apply to " + command) != std::string::npos ||
                    line.find("unknown option \"" + option) != std::string::npos)
            << args << ": " << line;
      }
    }
    // Before the subcommand, only the global options mean the same as after it.
    for (const std::string& option : top.options) {
      if (!kOptionUses.count(option)) continue;
      const bool global = option == "--cpu" || option == "--speaker" || option == "--volume";
      const std::string args = kOptionUses.at(option) + " " + base;
      const auto [status, line] = run(args);
      EXPECT_EQ(status, global && lists(option) ? 0 : 2) << args << ": " << line;
    }
  }
}

// The commands the README and the page's EXAMPLES show run as shown, without a word on
// standard error (but those of the demo itself, in a terminal or a window).
TEST(Docs, TheExamplesOfTheReadmeAndThePageRunAsShown) {
  std::vector<std::string> examples;
  std::istringstream readme(file_bytes(source_dir() / "README.md"));
  for (std::string line; std::getline(readme, line);) {
    if (!line.starts_with("    build/vornaby ")) continue;
    line = line.substr(4, line.find(" # ") == std::string::npos ? std::string::npos : line.find(" # ") - 4);
    examples.push_back(line);
  }
  const std::size_t from_readme = examples.size();
  std::istringstream page(man_sections()["EXAMPLES"]);
  for (std::string line; std::getline(page, line);)
    if (line.starts_with(".B vornaby ")) examples.push_back("build/" + line.substr(3));
  EXPECT_GE(from_readme, 1u);
  EXPECT_GE(examples.size() - from_readme, 5u);
  const TempDir dir;
  // The effect files of examples/, where the commands find them from the top of the tree.
  fs::create_directory_symlink(source_dir() / "examples", dir.path / "examples");
  for (std::string example : examples) {
    std::istringstream words(example);
    std::string program, first;
    words >> program >> first;
    if (first.starts_with("--") && first != "--cpu") continue;  // the demo in a window, the test card
    if (first == "--cpu" && example.find(" list") == std::string::npos) continue;  // the demo
    for (std::size_t at = 0; (at = example.find("build/vornaby", at)) != std::string::npos;
         at += vornaby_binary().size())
      example.replace(at, 13, vornaby_binary());
    // A player that may not be there takes the sound as any reader of a pipe would.
    if (const auto at = example.find("| aplay"); at != std::string::npos)
      example.replace(at, std::string::npos, "| cat >/dev/null");
    const int status = status_of("cd " + dir.path.string() + " && { SDL_AUDIODRIVER=dummy " + example +
                                 "; } >/dev/null 2>" + (dir.path / "err").string());
    EXPECT_EQ(status, 0) << example;
    EXPECT_EQ(file_bytes(dir.path / "err"), "") << example;
  }
}

}  // namespace
