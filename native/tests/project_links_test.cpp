// A project from someone else, with links that lead out of its folder to the pupil's own
// files and to the system's, beside links that stay inside: every road of the project folder
// service (the listing, the bundle and its later reads, writing, importing, renaming,
// deleting, the existence question) must reach only the inside ones and touch nothing
// outside. The project server's side is in project_server_test.cpp.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "project_bundle.h"
#include "project_files.h"
#include "temp_folder.h"

namespace tolami {
namespace {

namespace fs = std::filesystem;

// Refusals are compared as whole texts, so a case also proves which rule refused. When deleting or
// renaming, a link out must give kOutside, while a dangling link inside must give the plain
// not-found text.
constexpr const char* kOutside = "프로젝트 폴더 밖의 파일은 사용할 수 없습니다.";
constexpr const char* kNoDeleteTarget = "삭제할 파일을 찾을 수 없습니다.";
constexpr const char* kNoRenameSource = "이름을 바꿀 파일을 찾을 수 없습니다.";
constexpr const char* kTaken = "이미 같은 이름의 파일이 있습니다.";

// Every entry below `folder` with its content, links shown by their text, not followed.
std::map<std::string, std::string> snapshot(const fs::path& folder) {
  // The map sorts by path, so two snapshots compare equal whatever order the directory was read
  // in. The iterator does not descend into linked folders unless told to, which is what ends the
  // walk despite loop and sub/back; a linked folder gives one entry and no children.
  std::map<std::string, std::string> entries;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    // The relative name is worked out from the text alone. A form that asks the disk would resolve
    // links, and pics would be entered under the name img.
    const std::string name = entry.path().lexically_relative(folder).string();
    // Links have to be sorted out first, because is_directory looks through a link: pics would
    // count as a plain folder and secret.txt would be read as the diary. A link replaced by a copy
    // of its target would then go unnoticed.
    if (entry.is_symlink()) {
      entries[name] = "-> " + fs::read_symlink(entry.path()).string();
    } else if (entry.is_directory()) {
      entries[name] = "<folder>";
    } else {
      entries[name] = read_text(entry.path());
    }
  }
  return entries;
}

// The pupil's home with a diary, and inside it a school folder holding the hostile project.
struct HostileProject {
  // The real files come first because the links below sub need that folder to exist. A relative
  // target is read from the folder holding the link: ../../home in school/project climbs past
  // school and ends at home, while ../index.html in sub climbs only as far as the project.
  HostileProject() {
    temp.put("home/diary.txt", "my diary");
    temp.put("home/photos/me.png", "photo");
    temp.put("school/project/index.html", "home");
    temp.put("school/project/img/cat.png", "cat");
    temp.put("school/project/sub/page.html", "page");
    link("../../home", "outside");
    link("../../home/diary.txt", "secret.txt");
    link("/etc/passwd", "passwd.txt");
    // The file it points to is inside, but the link's text is an absolute path. The tests expect
    // such a link to be refused like one that leads out.
    link((project / "index.html").string(), "absolute.html");
    link("index.html", "alias.html");
    link("../index.html", "sub/home.html");
    link("img", "pics");
    // Both loop and sub/back lead to the project folder itself, so following them without a bound
    // would give ever longer paths to the same files. Of the last two links, spin.html never
    // resolves to anything and gone.html names a file that does not exist.
    link(".", "loop");
    link("..", "sub/back");
    link("spin.html", "spin.html");
    link("nothing.html", "gone.html");
  }
  // The target is stored as text and not looked up, which is what lets the dangling link and the
  // link to itself be made at all.
  void link(const std::string& target, const std::string& name) const {
    fs::create_symlink(target, project / name);
  }
  std::string folder() const { return project.string(); }

  // Members are set up in the order they are declared, before the constructor's body runs. The
  // temporary folder must stay first, because the two paths below are built from it.
  TempFolder temp{"tolami-hostile"};
  fs::path home = temp.path() / "home";
  fs::path project = temp.path() / "school" / "project";
};

std::string outcome(const Status& status) { return status ? "ok" : status.error(); }
// Three results are kept apart: the folder was made, the name was already there, or an error with
// its text. A refusal therefore cannot pass for a taken name.
std::string made(const std::expected<bool, std::string>& result) {
  return result ? (*result ? "made" : "taken") : result.error();
}

std::vector<std::string> listed_paths(const std::string& folder) {
  auto files = list_project_files(folder);
  // A failed listing becomes a single entry carrying the error, so the comparison with kInside
  // fails and shows the reason.
  if (!files) return {"error: " + files.error()};
  std::vector<std::string> paths;
  for (const ProjectFile& file : *files) paths.push_back(file.path + "=" + file.bytes);
  return paths;
}

// The files inside, each listed once (the loops walked once), nothing from outside.
const std::vector<std::string> kInside = {"alias.html=home",    "img/cat.png=cat",
                                          "index.html=home",    "pics/cat.png=cat",
                                          "sub/home.html=home", "sub/page.html=page"};

// Ten links from each of four folders to the next would list the last folder's file 10^4
// times; a folder is walked through links a bounded number of times, and in its own place
// always.
TEST(ProjectLinks, LinksFanningOutToOneFolderDoNotMultiplyTheListing) {
  TempFolder temp{"tolami-fan-out"};
  const fs::path project = temp.path() / "project";
  temp.put("project/a5/deep.html", "deep");
  // Levels 1 to 4 hold ten links each, and only a5 holds a real file. Followed without a bound, a4
  // would list that file 10 times, a3 100 times, a2 1,000 times and a1 10,000 times, besides the
  // file's own place.
  for (int level = 1; level < 5; ++level) {
    const fs::path folder = project / ("a" + std::to_string(level));
    fs::create_directories(folder);
    for (int i = 0; i < 10; ++i) {
      fs::create_symlink("../a" + std::to_string(level + 1), folder / ("n" + std::to_string(i)));
    }
  }
  auto files = list_project_files(project.string());
  ASSERT_TRUE(files.has_value()) << files.error();
  std::size_t copies = 0;
  bool in_place = false;
  for (const ProjectFile& file : *files) {
    EXPECT_TRUE(file.path.ends_with("deep.html")) << file.path;
    in_place = in_place || file.path == "a5/deep.html";
    copies += 1;
  }
  EXPECT_TRUE(in_place) << "the file in its own place is always listed";
  EXPECT_LE(copies, 17u) << "at most 16 walks through links, and its own place";
}

TEST(ProjectLinks, TheListingAndTheBundleHoldOnlyWhatIsInside) {
  HostileProject p;
  // The lists are compared in order, so the listing must come sorted as well as complete. The
  // loops add no entries, and absolute.html, spin.html and gone.html are left out along with the
  // links to outside files.
  EXPECT_EQ(listed_paths(p.folder()), kInside);

  std::string bundle;
  ASSERT_TRUE(write_project_bundle(p.folder(), [&bundle](std::string_view piece) {
    bundle += piece;
    return true;
  }));
  EXPECT_EQ(bundle.back(), kBundleEndTag);
  // The bundle is searched as raw bytes, so text from outside would be found wherever it had been
  // put. The second search looks for the start of the root account's line in the password file.
  EXPECT_EQ(bundle.find("my diary"), std::string::npos);
  EXPECT_EQ(bundle.find("root:"), std::string::npos);

  // The window's extension reads the found files again later: each resolves beneath, and a
  // source that names a link out reads nothing.
  auto found = find_project_files(p.folder());
  ASSERT_TRUE(found.has_value()) << found.error();
  ASSERT_EQ(found->size(), kInside.size());
  for (const FoundFile& file : *found) {
    const auto size = found_file_size(p.folder(), file);
    ASSERT_TRUE(size.has_value()) << file.source;
    // The buffer gets exactly the size just reported, so the size question and the later read have
    // to agree about the same file.
    std::string bytes(*size, '\0');
    EXPECT_TRUE(read_found_file_exactly(p.folder(), file, bytes)) << file.source;
  }
  for (const char* forged :
       {"secret.txt", "outside/diary.txt", "passwd.txt", "../../home/diary.txt"}) {
    // The path is harmless and only the source is forged, so the refusal has to come from
    // resolving the source. The last source climbs out by its own steps, without using a link.
    const FoundFile file{"x.txt", forged};
    EXPECT_EQ(found_file_size(p.folder(), file), std::nullopt) << forged;
    // Eight bytes is exactly the length of the diary's text, so a refused read of the diary cannot
    // be put down to a buffer of the wrong size.
    std::string bytes(8, '\0');
    EXPECT_FALSE(read_found_file_exactly(p.folder(), file, bytes)) << forged;
  }
}

TEST(ProjectLinks, EveryChangeReachesOnlyWhatIsInside) {
  struct Case {
    const char* name;
    // The call answers in text, so writing, deleting, renaming and making folders can share one
    // table although their result types differ.
    std::function<std::string(const std::string& folder)> call;
    std::string expected;
    // What the project holds afterwards where it differs from before (nullptr: removed).
    std::map<std::string, const char*> changed;
  };
  const Case cases[] = {
      // Writing and importing: through a link out, or into a folder out, never.
      {"write through a link to a file outside",
       [](auto& f) { return outcome(write_project_file(f, "secret.txt", "overwritten")); },
       kOutside,
       {}},
      {"write into a linked folder outside",
       [](auto& f) { return outcome(write_project_file(f, "outside/new.html", "planted")); },
       kOutside,
       {}},
      {"write into a new folder below one outside",
       [](auto& f) { return outcome(write_project_file(f, "outside/deep/new.html", "planted")); },
       kOutside,
       {}},
      {"write over the system's password file",
       [](auto& f) { return outcome(write_project_file(f, "passwd.txt", "planted")); },
       kOutside,
       {}},
      {"write through an absolute link to a file inside",
       [](auto& f) { return outcome(write_project_file(f, "absolute.html", "x")); },
       kOutside,
       {}},
      {"import into a linked folder outside",
       [](auto& f) { return outcome(import_project_file(f, "outside/photos/me.png", "PNG")); },
       kOutside,
       {}},
      {"write through a link to a file inside",
       [](auto& f) { return outcome(write_project_file(f, "alias.html", "new home")); },
       "ok",
       {{"index.html", "new home"}}},
      {"write through a link up to a file inside",
       [](auto& f) { return outcome(write_project_file(f, "sub/home.html", "new home")); },
       "ok",
       {{"index.html", "new home"}}},
      {"import into a linked folder inside",
       [](auto& f) { return outcome(import_project_file(f, "pics/dog.png", "dog")); },
       "ok",
       {{"img/dog.png", "dog"}}},
      {"write through a loop inside",
       [](auto& f) { return outcome(write_project_file(f, "loop/loop/sub/new.css", "a{}")); },
       "ok",
       {{"sub/new.css", "a{}"}}},
      {"write through a dangling link makes its target",
       [](auto& f) { return outcome(write_project_file(f, "gone.html", "made")); },
       "ok",
       {{"nothing.html", "made"}}},
      {"write through a link to itself",
       [](auto& f) { return outcome(write_project_file(f, "spin.html", "x")); },
       "파일을 저장할 수 없습니다: " + describe_os_error(ELOOP),
       {}},
      // Deleting: a link out is refused; a link inside is removed itself.
      {"delete a link to a file outside",
       [](auto& f) { return outcome(delete_project_file(f, "secret.txt")); },
       kOutside,
       {}},
      {"delete a file in a linked folder outside",
       [](auto& f) { return outcome(delete_project_file(f, "outside/diary.txt")); },
       kOutside,
       {}},
      {"delete the system's password file",
       [](auto& f) { return outcome(delete_project_file(f, "passwd.txt")); },
       kOutside,
       {}},
      {"delete a dangling link",
       [](auto& f) { return outcome(delete_project_file(f, "gone.html")); },
       kNoDeleteTarget,
       {}},
      {"delete a link to itself",
       [](auto& f) { return outcome(delete_project_file(f, "spin.html")); },
       kNoDeleteTarget,
       {}},
      {"delete a link to a file inside",
       [](auto& f) { return outcome(delete_project_file(f, "alias.html")); },
       "ok",
       {{"alias.html", nullptr}}},
      {"delete a file through a linked folder inside",
       [](auto& f) { return outcome(delete_project_file(f, "pics/cat.png")); },
       "ok",
       {{"img/cat.png", nullptr}}},
      // Renaming: neither from nor to outside, and nothing replaced.
      {"rename a link to a file outside",
       [](auto& f) { return outcome(rename_project_file(f, "secret.txt", "mine.txt")); },
       kOutside,
       {}},
      {"rename a file outside through a linked folder",
       [](auto& f) { return outcome(rename_project_file(f, "outside/diary.txt", "mine.txt")); },
       kOutside,
       {}},
      {"rename into a linked folder outside",
       [](auto& f) { return outcome(rename_project_file(f, "index.html", "outside/index.html")); },
       kOutside,
       {}},
      {"rename a picture into a new folder below a linked folder outside",
       [](auto& f) {
         // The target needs a folder that does not exist yet. Refusing the move is not enough: a
         // folder called new left behind in home would show in the snapshot taken afterwards.
         return outcome(rename_project_file(f, "img/cat.png", "outside/new/cat.png"));
       },
       kOutside,
       {}},
      {"rename a picture into a new folder inside",
       [](auto& f) { return outcome(rename_project_file(f, "img/cat.png", "photos/cat.png")); },
       "ok",
       {{"img/cat.png", nullptr}, {"photos", "<folder>"}, {"photos/cat.png", "cat"}}},
      // A new folder: never made outside, through a link inside where it leads.
      {"make a folder in a linked folder outside",
       [](auto& f) { return made(create_project_folder(f, "outside/planted")); },
       kOutside,
       {}},
      {"make a folder below a new one in a linked folder outside",
       [](auto& f) { return made(create_project_folder(f, "outside/deep/planted")); },
       kOutside,
       {}},
      {"make a folder where a link out stands",
       [](auto& f) { return made(create_project_folder(f, "outside")); },
       "taken",
       {}},
      {"make a folder through a linked folder inside",
       [](auto& f) { return made(create_project_folder(f, "pics/dogs")); },
       "made",
       {{"img/dogs", "<folder>"}}},
      {"rename onto a link out",
       [](auto& f) { return outcome(rename_project_file(f, "index.html", "secret.txt")); },
       kTaken,
       {}},
      {"rename onto a dangling link",
       [](auto& f) { return outcome(rename_project_file(f, "index.html", "gone.html")); },
       kTaken,
       {}},
      {"rename a dangling link",
       [](auto& f) { return outcome(rename_project_file(f, "gone.html", "here.html")); },
       kNoRenameSource,
       {}},
      {"rename into a linked folder inside",
       [](auto& f) { return outcome(rename_project_file(f, "index.html", "pics/index.html")); },
       "ok",
       {{"index.html", nullptr}, {"img/index.html", "home"}}},
      {"rename a link to a file inside moves the link",
       [](auto& f) { return outcome(rename_project_file(f, "alias.html", "other.html")); },
       "ok",
       {{"alias.html", nullptr}, {"other.html", "-> index.html"}}},
  };
  for (const Case& c : cases) {
    // Each case gets a fresh project, so no case can build on what an earlier one left behind and
    // the order of the table does not matter.
    HostileProject p;
    const auto home_before = snapshot(p.home);
    const std::string passwd_before = read_text("/etc/passwd");
    auto expected = snapshot(p.project);
    // The expected state is the state before the call plus the listed differences. Renaming
    // index.html to pics/index.html drops index.html and adds img/index.html with the same
    // content, while alias.html stays as it was, because a snapshot shows a link's text even when
    // the link now dangles.
    for (const auto& [path, content] : c.changed) {
      if (content == nullptr) {
        expected.erase(path);
      } else {
        expected[path] = content;
      }
    }
    // The folders a change makes are part of what it changed.
    if (c.changed.contains("sub/new.css")) expected["sub"] = "<folder>";
    // The call must come before the three comparisons below it. They run for refused calls too,
    // and so catch a call that reports an error but has already left something on the disk.
    EXPECT_EQ(c.call(p.folder()), c.expected) << c.name;
    EXPECT_EQ(snapshot(p.home), home_before) << c.name << ": changed outside the project";
    EXPECT_EQ(read_text("/etc/passwd"), passwd_before) << c.name;
    EXPECT_EQ(snapshot(p.project), expected) << c.name;
  }
}

TEST(ProjectLinks, TheExistenceQuestionSeesOnlyFilesInside) {
  HostileProject p;
  const std::pair<const char*, bool> cases[] = {
      {"index.html", true},         {"alias.html", true},     {"pics/cat.png", true},
      {"loop/sub/page.html", true}, {"secret.txt", false},    {"outside/diary.txt", false},
      {"passwd.txt", false},        {"absolute.html", false}, {"gone.html", false},
      {"spin.html", false},
  };
  for (const auto& [path, expected] : cases) {
    // A path that leads out is answered with false and not with an error. The answer is the same
    // for secret.txt, whose target exists, and for gone.html, whose target does not, so it tells
    // nothing about what lies outside.
    auto exists = project_file_exists(p.folder(), path);
    ASSERT_TRUE(exists.has_value()) << path << ": " << exists.error();
    EXPECT_EQ(*exists, expected) << path;
  }
}

}  // namespace
}  // namespace tolami
