// SPDX-License-Identifier: GPL-3.0-or-later
// The map of the tree against the tree: docs/architecture.md names every top-level folder and
// every folder under src/, so that a folder added or moved shows up here until the map is
// made true again.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

fs::path source_dir() { return fs::path(VORNABY_TEST_DATA).parent_path().parent_path(); }

std::string map_text() {
  std::ifstream in(source_dir() / "docs" / "architecture.md");
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// What a developer's checkout holds besides the project: build folders and the like.
bool outside_the_project(const std::string& name) {
  return name == ".git" || name.starts_with("build") || name == "out" || name == "node_modules";
}

TEST(ArchitectureMap, NamesEveryTopLevelFolderAndEveryFolderOfTheProgram) {
  const std::string map = map_text();
  ASSERT_FALSE(map.empty()) << "no docs/architecture.md under " << source_dir();
  std::vector<std::string> folders;
  for (const fs::directory_entry& e : fs::directory_iterator(source_dir())) {
    const std::string name = e.path().filename().string();
    if (e.is_directory() && !outside_the_project(name)) folders.push_back(name);
  }
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(source_dir() / "src"))
    if (e.is_directory()) folders.push_back(fs::relative(e.path(), source_dir() / "src").string());
  EXPECT_GT(folders.size(), 20u) << "the walk found the tree";
  // Named as the map names folders: in backticks, with the trailing slash (a folder's path
  // may go on into one below it, as `program/tones/` names `program/`).
  for (const std::string& folder : folders)
    EXPECT_NE(map.find("`" + folder + "/"), std::string::npos) << folder << "/ is not on the map";
}

}  // namespace
