/*
 * Checks how a folder for a new project is named and created. A requested name must first pass as
 * a single usable component, then it is tried plain and with rising numbers until one is free. The
 * tests run against real folders, since what matters is that existing entries stay untouched and
 * that failures come back as the messages the caller can show.
 */
#include "new_project_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "messages.h"
#include "temp_folder.h"

namespace tolami {
namespace {

namespace fs = std::filesystem;

TEST(NewProjectFolder, NamesAreTriedPlainThenNumbered) {
  EXPECT_EQ(numbered_folder_name("퀴즈", 1), "퀴즈");
  EXPECT_EQ(numbered_folder_name("퀴즈", 2), "퀴즈 (2)");
  EXPECT_EQ(numbered_folder_name("사진 앨범", 12), "사진 앨범 (12)");
}

TEST(NewProjectFolder, OnlyOneComponentOfUtf8WithoutBlockedNamesIsAName) {
  struct Case {
    std::string_view name;
    bool usable;
  };
  // The row with a NUL states its length of 3, because a view made from the bare literal would
  // stop at the NUL and hold just "a", a usable name.
  const Case cases[] = {
      {"퀴즈", true},
      {"hw 1", true},
      {"", false},
      {".", false},
      {"..", false},
      {".git", false},
      {"node_modules", false},
      {"a/b", false},
      {"a\\b", false},
      {std::string_view("a\0b", 3), false},
      {"\xff\xfe", false},
      {" 앞", false},
      {"뒤 ", false},
      {std::string(201, 'a'), false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_new_project_name(c.name), c.usable) << c.name;
}

TEST(NewProjectFolder, ATakenNameIsNumberedAndNothingThereIsTouched) {
  TempFolder parent("tolami-new-project");
  const fs::path root = parent.path();
  // Three kinds of entry occupy the first three names: a folder the plain one, a file (2) and a
  // dangling link (3). The first free name is therefore (4).
  fs::create_directory(root / "퀴즈");
  std::ofstream(root / "퀴즈" / "index.html") << "mine";
  std::ofstream(root / "퀴즈 (2)") << "a file of that name";
  ::symlink("/nowhere", (root / "퀴즈 (3)").c_str());

  const auto made = make_new_project_folder(root.string(), "퀴즈");
  ASSERT_TRUE(made) << made.error();
  EXPECT_EQ(*made, (root / "퀴즈 (4)").string());
  EXPECT_TRUE(fs::is_directory(*made));
  EXPECT_TRUE(fs::is_empty(*made));
  EXPECT_EQ(read_text(root / "퀴즈" / "index.html"), "mine");
  EXPECT_EQ(read_text(root / "퀴즈 (2)"), "a file of that name");
  // An existence check that follows links would report this name as free, so the link has to count
  // as taken by itself.
  EXPECT_TRUE(fs::is_symlink(root / "퀴즈 (3)")) << "a dangling link is not taken over";

  // With nothing of that name present, no number is added.
  const auto fresh = make_new_project_folder(root.string(), "빈 페이지");
  ASSERT_TRUE(fresh);
  EXPECT_EQ(*fresh, (root / "빈 페이지").string());
}

TEST(NewProjectFolder, FailuresSayWhy) {
  TempFolder parent("tolami-new-project");
  const std::string root = parent.path().string();
  EXPECT_EQ(make_new_project_folder(root + "/missing", "a").error(), messages::kFolderNotFound);
  EXPECT_EQ(make_new_project_folder(root, "../a").error(), messages::kNewProjectNameRefused);
  ::chmod(root.c_str(), 0500);
  // The superuser may write despite mode 0500, so the refusal can only be provoked as an ordinary
  // user.
  if (::geteuid() != 0) {
    const auto refused = make_new_project_folder(root, "a");
    ASSERT_FALSE(refused);
    EXPECT_TRUE(refused.error().starts_with(messages::kFolderNotCreated)) << refused.error();
  }
  ::chmod(root.c_str(), 0700);
}

}  // namespace
}  // namespace tolami
