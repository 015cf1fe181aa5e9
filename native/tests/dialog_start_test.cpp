/*
 * Checks how a start folder for a dialog is picked from a remembered path, and how the chosen path
 * is kept in a file. The choice is tested on real folders through a predicate handed in by the
 * caller, so a test can also swap in a predicate that accepts everything. The file is tested by a
 * round trip: a remembered name must come back unchanged, and a refused one must leave the earlier
 * name in place.
 */
#include "dialog_start.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "temp_folder.h"

namespace tolami {
namespace {

namespace fs = std::filesystem;

bool is_real_folder(const std::string& path) { return fs::is_directory(path); }

// [what, the remembered path (relative to the test's folder, "" for none), what exists,
// the expected start (relative, none for no start)]
struct StartCase {
  const char* what;
  std::optional<std::string> remembered;
  std::vector<std::string> folders;
  std::optional<std::string> expected;
};

TEST(DialogStart, StartsAtTheFolderElseItsParent) {
  // The search goes up one level and no further. With class gone as well, the answer is no start
  // at all, even though the test's own folder still exists.
  const std::vector<StartCase> cases = {
      {"the folder is there", "class/cookie-game", {"class/cookie-game"}, "class/cookie-game"},
      {"the folder is gone: its parent", "class/cookie-game", {"class"}, "class"},
      {"folder and parent gone", "class/cookie-game", {}, std::nullopt},
      {"a file where the folder was: its parent", "class/cookie-game", {"class"}, "class"},
      {"nothing remembered", std::nullopt, {}, std::nullopt},
      {"a trailing slash", "class/cookie-game/", {"class"}, "class"},
  };
  for (const auto& test : cases) {
    TempFolder root("dialog-start");
    for (const auto& folder : test.folders) fs::create_directories(root.path() / folder);
    // This row is picked out by its wording, so its text must keep beginning with "a file". Its
    // folders list creates class, which the stream needs in order to create cookie-game as a plain
    // file.
    if (std::string(test.what).starts_with("a file")) {
      std::ofstream(root.path() / "class/cookie-game") << "not a folder";
    }
    std::optional<std::string> remembered;
    if (test.remembered) remembered = (root.path() / *test.remembered).string();
    const auto start = dialog_start_folder(remembered, is_real_folder);
    if (!test.expected) {
      EXPECT_EQ(start, std::nullopt) << test.what;
    } else {
      ASSERT_TRUE(start) << test.what;
      // Both sides are normalized, so a different spelling of the same path does not fail the row.
      EXPECT_EQ(fs::path(*start).lexically_normal(),
                (root.path() / *test.expected).lexically_normal())
          << test.what;
    }
  }
}

TEST(DialogStart, ARelativeOrEmptyNameStartsNowhere) {
  // Every folder counts as present here, so a refusal can only come from the form of the name.
  const auto always = [](const std::string&) { return true; };
  EXPECT_EQ(dialog_start_folder(std::string("class/game"), always), std::nullopt);
  EXPECT_EQ(dialog_start_folder(std::string(""), always), std::nullopt);
  EXPECT_EQ(dialog_start_folder(std::string("/"), always), std::string("/"));
}

TEST(DialogStart, TheChosenFolderIsKeptAndReadBack) {
  TempFolder root("dialog-start");
  // The data folder does not exist yet, so the first save also shows that the missing folders
  // above the file get created.
  const fs::path file = chosen_folder_file(root.path() / "data" / "kr.tolami.school.launcher");
  EXPECT_EQ(read_chosen_folder(file), std::nullopt) << "nothing kept yet";
  ASSERT_TRUE(remember_chosen_folder(file, "/home/pupil/웹 프로젝트/cookie game"));
  EXPECT_EQ(read_chosen_folder(file), std::string("/home/pupil/웹 프로젝트/cookie game"));
  ASSERT_TRUE(remember_chosen_folder(file, "/home/pupil/second"));
  EXPECT_EQ(read_chosen_folder(file), std::string("/home/pupil/second")) << "the last one wins";
  EXPECT_FALSE(fs::exists(fs::path(file.string() + ".tmp")));
}

TEST(DialogStart, ANameThatCannotBeOneLineIsNotKept) {
  TempFolder root("dialog-start");
  const fs::path file = chosen_folder_file(root.path());
  ASSERT_TRUE(remember_chosen_folder(file, "/home/pupil/kept"));
  EXPECT_FALSE(remember_chosen_folder(file, "/home/pupil/two\nlines"));
  EXPECT_FALSE(remember_chosen_folder(file, std::string("/home/pupil/nul\0byte", 20)));
  EXPECT_FALSE(remember_chosen_folder(file, ""));
  // Three refused saves later, the first name is still the one read back.
  EXPECT_EQ(read_chosen_folder(file), std::string("/home/pupil/kept"));
}

}  // namespace
}  // namespace tolami
