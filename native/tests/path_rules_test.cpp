/*
 * Checks the path rules with tables of input and expected outcome. The first four tests pass plain
 * strings to the name, path, extension and file type checks and touch no disk. The
 * safe_project_path tests need a real folder, because a missing one is an error of its own, so the
 * SafeProjectPath fixture makes one before each test and removes it afterwards. Those tests also
 * fix the order of the checks: folder first, then paths that lead outside, then names and types.
 */
#include "path_rules.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace tolami {
namespace {

struct NameCase {
  const char* name;
  bool blocked;
};

TEST(PathRules, BlockedNamesAreWholeNamesWithAsciiCaseFolded) {
  // Near misses must pass, since a blocked name counts only as a whole: "node_modules2", "mydist"
  // and "dist2" each contain one, and "env" lacks the dot.
  const NameCase cases[] = {
      {"Node_Modules", true}, {"DIST", true},        {"Yarn.Lock", true},
      {".env", true},         {".git", true},        {"native", true},
      {"Conan.lock", true},   {"__pycache__", true}, {"node_modules2", false},
      {"mydist", false},      {"env", false},        {"", false},
      {"dist2", false},       {"my-build", false},   {"\xC4\xB1ndex", false},
      {"di\xC5\xBFt", false},  // long s folds to "s" only under Unicode rules
  };
  for (const NameCase& c : cases) {
    EXPECT_EQ(is_blocked_name(c.name), c.blocked) << "name: '" << c.name << "'";
  }
}

TEST(PathRules, BlockedPathTestsOrdinaryComponentsOnly) {
  // One blocked component at any depth is enough. The steps "." and ".." start with a dot but are
  // not hidden names, and neither the root slash nor a doubled slash counts as a component.
  const NameCase cases[] = {
      {"dist/index.html", true}, {"css/.cache/a.css", true}, {"a/node_modules/b.js", true},
      {"css/style.css", false},  {"./index.html", false},    {"../x.html", false},
      {"a//.env", true},         {"/abs/BUILD/x", true},     {"a/./b.css", false},
  };
  for (const NameCase& c : cases) {
    EXPECT_EQ(is_blocked_project_path(c.name), c.blocked) << "path: '" << c.name << "'";
  }
}

TEST(PathRules, ExtensionOfLastComponent) {
  // Only the last dot of the last component counts, and not when it comes first: "archive.tar.gz"
  // gives "gz", ".htaccess" gives nothing. Bytes that are not UTF-8 spoil an extension they stand
  // in, but not one that follows them.
  const std::pair<const char*, const char*> cases[] = {
      {"README", ""},
      {".htaccess", ""},
      {"old.site/readme", ""},
      {"archive.tar.gz", "gz"},
      {"font.WOFF2", "woff2"},
      {"Photo.PNG", "png"},
      {"css/style.css", "css"},
      {"name.", ""},
      {"a/b.html/", "html"},
      {"a/..", ""},
      {"", ""},
      {"a.ht\xffml", ""},
      {"a.\xC3", ""},
      {"\xff.css", "css"},
  };
  for (const auto& [path, expected] : cases) {
    EXPECT_EQ(extension(path), expected) << "path: '" << path << "'";
  }
}

TEST(PathRules, AllowedFilesAreTheTwentyOneWebTypes) {
  for (const char* ok : {"a.html", "a.HTM", "a.css", "a.js",   "a.mjs",  "a.json", "a.txt",
                         "a.md",   "a.png", "a.jpg", "a.jpeg", "a.gif",  "a.svg",  "a.webp",
                         "a.ico",  "a.mp3", "a.wav", "a.mp4",  "a.webm", "a.woff", "a.woff2"}) {
    EXPECT_TRUE(is_allowed_editable_file(ok)) << ok;
  }
  // ".html" is refused because its only dot comes first, which leaves it without an extension.
  for (const char* no : {"a.ts", "a.zip", "notes", "a.doc", "a.html.bak", ".html"}) {
    EXPECT_FALSE(is_allowed_editable_file(no)) << no;
  }
}

class SafeProjectPath : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and test name keep test processes that run side by side out of each other's
    // folders.
    folder_ = std::filesystem::temp_directory_path() /
              ("tolami-rules-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }
  std::filesystem::path folder_;
};

TEST_F(SafeProjectPath, ChecksInOrderAndJoinsLexically) {
  constexpr const char* kOutside = "프로젝트 폴더 밖의 파일은 사용할 수 없습니다.";
  constexpr const char* kClass = "수업용 웹 파일만 만들거나 저장할 수 있습니다.";
  const std::string folder = folder_.string();
  // Each path breaks the rule whose message it expects. "a/../b.html" would end up inside the
  // folder and is still refused, so any ".." counts as outside; "package-lock.json" has an
  // admitted type and fails by name.
  const std::pair<const char*, const char*> refused[] = {
      {"../x.html", kOutside},
      {"a/../../x.html", kOutside},
      {"a/../b.html", kOutside},
      {"/tmp/x.html", kOutside},
      {"", kClass},
      {"notes", kClass},
      {"app.ts", kClass},
      {"archive.zip", kClass},
      {"package-lock.json", kClass},
      {"src/.env.js", kClass},
      {"node_modules/a.js", kClass},
  };
  for (const auto& [relative, message] : refused) {
    auto result = safe_project_path(folder, relative);
    ASSERT_FALSE(result.has_value()) << relative;
    EXPECT_EQ(result.error(), message) << relative;
  }
  // None of these files exists, so a path may name a file still to be created.
  for (const char* relative : {"index.html", "css/Style.CSS", "img/cat.webp", "./index.html"}) {
    auto result = safe_project_path(folder, relative);
    // The message is built only when the assertion fails, so error() is not called on a result
    // that holds a value.
    ASSERT_TRUE(result.has_value()) << relative << ": " << result.error();
    EXPECT_EQ(*result, folder + "/" + relative);
  }
  // The folder's own trailing slash is not doubled, while the doubled slash inside the relative
  // path stays as given.
  EXPECT_EQ(*safe_project_path(folder + "/", "a//b.css"), folder + "/a//b.css");
}

TEST_F(SafeProjectPath, MissingFolderIsReportedFirst) {
  constexpr const char* kMissing = "프로젝트 폴더를 찾을 수 없습니다.";
  // This path is also outside and of a refused type, yet the folder's message wins.
  EXPECT_EQ(safe_project_path((folder_ / "nope").string(), "../x.zip").error(), kMissing);
  EXPECT_EQ(safe_project_path("", "index.html").error(), kMissing);
  std::filesystem::path file = folder_ / "file.html";
  {
    std::FILE* f = std::fopen(file.c_str(), "w");
    std::fclose(f);
  }
  EXPECT_EQ(safe_project_path(file.string(), "index.html").error(), kMissing);
}

TEST_F(SafeProjectPath, ProjectFolderNameIsNeverTested) {
  for (const char* name : {"build", ".site", "node_modules"}) {
    std::filesystem::create_directories(folder_ / name);
    EXPECT_TRUE(safe_project_path((folder_ / name).string(), "index.html").has_value()) << name;
  }
  // A link to a folder is as good as the folder itself.
  std::filesystem::create_directory_symlink(folder_ / "build", folder_ / "link");
  EXPECT_TRUE(safe_project_path((folder_ / "link").string(), "index.html").has_value());
}

}  // namespace
}  // namespace tolami
