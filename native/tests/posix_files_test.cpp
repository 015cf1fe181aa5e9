/*
 * Checks file helpers that work on paths below an already opened folder and must not be led out of
 * it by "..", absolute paths or links. Each test builds a project folder beside an outside folder,
 * opens the project as a descriptor, calls the helpers with relative names, and then looks at the
 * disk through ordinary paths to see what really changed. Failures are compared as errno values:
 * EXDEV stands for a path that leaves the folder, ENOENT for one that leads to nothing.
 */
#include "posix_files.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <expected>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "temp_folder.h"

namespace tolami {
namespace {

namespace fs = std::filesystem;

// Turns a result into the form the plain int helpers use, with 0 for success, so both kinds fit in
// one table.
template <typename T>
int error_of(const std::expected<T, int>& result) {
  return result ? 0 : result.error();
}

// The project folder `project` inside the test's folder, beside `outside`: what a link out
// of the project would reach.
class PosixFiles : public ::testing::Test {
 protected:
  // The diary is the bait: tests that try to get out check afterwards that it still says "diary"
  // and that nothing has appeared beside it.
  void SetUp() override {
    fs::create_directories(project_);
    fs::create_directories(outside_);
    temp_.put("outside/diary.txt", "diary");
  }

  std::string at(const std::string& relative) const { return (project_ / relative).string(); }
  void put(const std::string& relative, const std::string& content) const {
    temp_.put("project/" + relative, content);
  }
  std::string get(const std::string& relative) const { return temp_.get("project/" + relative); }
  // The target is stored as written and is read from the folder the link lies in. For example
  // "../index.html" stored at sub/up.html leads to index.html in the project, not to something
  // above it.
  void link(const std::string& target, const std::string& relative) const {
    fs::create_symlink(target, project_ / relative);
  }
  // Names of every entry below the project, to show what a call left behind.
  std::vector<std::string> tree() const {
    std::vector<std::string> entries;
    // The iterator does not descend into links to folders, so a link such as "outside" shows up as
    // one entry without the diary below it. Dangling links are listed too.
    for (const auto& entry : fs::recursive_directory_iterator(project_)) {
      entries.push_back(entry.path().lexically_relative(project_).string());
    }
    // Directory order is unspecified, so the names are sorted to compare with a fixed list.
    std::sort(entries.begin(), entries.end());
    return entries;
  }
  std::vector<std::string> outside_tree() const {
    std::vector<std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(outside_)) {
      entries.push_back(entry.path().lexically_relative(outside_).string());
    }
    // Left unsorted, which is enough while the tests expect a single entry here.
    return entries;
  }
  // Uses EXPECT because ASSERT returns without a value and cannot stand in a function that returns
  // one. After a failure the caller gets an empty descriptor.
  UniqueFd root() const {
    auto opened = open_folder(project_.string());
    EXPECT_TRUE(opened.has_value()) << describe_os_error(opened.error());
    return opened ? std::move(*opened) : UniqueFd();
  }

  // Must stay declared before the two paths below, since members are initialized in this order and
  // both paths are built from it.
  TempFolder temp_{"tolami-posix"};
  fs::path project_ = temp_.path() / "project";
  fs::path outside_ = temp_.path() / "outside";
};

// The system would read each of these names only up to the NUL and act on "x" or on the
// folder itself; every helper must refuse them instead.
TEST_F(PosixFiles, PathsWithANulByteNameNothing) {
  put("x", "old");
  // The explicit length keeps the NUL and the "y" in the string; without it the string would be
  // just "x".
  const std::string x_nul("x\0y", 3);
  const UniqueFd folder = root();
  // A helper that answers yes or no says no as ENOENT here.
  const auto said_no = [](bool answer) { return answer ? 0 : ENOENT; };
  // The calls are stored and run one by one in the loop, so the state of the folder can be checked
  // after each of them.
  struct Case {
    const char* helper;
    std::function<int()> call;
  };
  const Case cases[] = {
      {"open_folder", [&] { return error_of(open_folder(project_.string() + x_nul)); }},
      {"open_beneath", [&] { return error_of(open_beneath(folder, x_nul, O_RDONLY)); }},
      {"open_beneath_by_walk",
       [&] { return error_of(open_beneath_by_walk(folder, x_nul, O_RDONLY)); }},
      {"create_folders", [&] { return create_folders(folder, std::string("made\0y", 6)); }},
      {"replace_file", [&] { return replace_file(folder, x_nul, "new"); }},
      {"rename_without_replacing (source)",
       [&] { return rename_without_replacing(folder, x_nul, "moved"); }},
      {"rename_without_replacing (target)",
       [&] { return rename_without_replacing(folder, "x", std::string("moved\0y", 7)); }},
      {"remove_file", [&] { return remove_file(folder, x_nul); }},
      {"read_whole_file", [&] { return error_of(read_whole_file(folder, x_nul)); }},
      {"entry_type", [&] { return error_of(entry_type(folder, x_nul)); }},
      {"regular_file_size", [&] { return said_no(regular_file_size(folder, x_nul).has_value()); }},
      {"read_file_exactly",
       [&] {
         char buffer[3];
         return said_no(read_file_exactly(folder, x_nul, buffer));
       }},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.call(), ENOENT) << c.helper;
    // Shows that a refusal did nothing on the way: no "made" folder, no "moved" file, no leftover
    // from a save, and "x" still there.
    EXPECT_EQ(tree(), std::vector<std::string>{"x"}) << c.helper;
    EXPECT_EQ(get("x"), "old") << c.helper;
  }
}

// The one table of where a path below the folder leads, for both roads: openat2 with
// RESOLVE_BENEATH and the walk of one component at a time.
TEST_F(PosixFiles, PathsResolveOnlyBeneathTheFolderOnBothRoads) {
  put("index.html", "home");
  put("sub/page.html", "page");
  link("index.html", "in.html");
  link("../index.html", "sub/up.html");
  link("sub", "sub-link");
  link("sub-link/../sub/page.html", "around.html");  // ".." from where the link leads
  // A link to its own folder can be repeated in a path, as in self/self/sub/page.html, and still
  // stays beneath.
  link(".", "self");
  link("../outside/diary.txt", "secret.txt");
  link("../outside", "outside");
  link("..", "up");
  link("/etc/passwd", "passwd.txt");
  link(at("index.html"), "absolute-inside.html");  // absolute: refused even though inside
  link("missing.html", "dangling.html");
  // The two links point at each other, so resolving either must end in ELOOP instead of running
  // on.
  link("loop-b.html", "loop-a.html");
  link("loop-a.html", "loop-b.html");

  struct Case {
    const char* relative;
    int error;            // 0: opens
    const char* content;  // for a file that opens; nullptr for a folder
  };
  // Going up is allowed as long as the path stays inside: sub/../index.html opens, while
  // sub/../../outside/diary.txt climbs past the project and gives EXDEV. The empty path names the
  // folder itself.
  const Case cases[] = {
      {"index.html", 0, "home"},
      {"in.html", 0, "home"},
      {"sub/up.html", 0, "home"},
      {"sub-link/page.html", 0, "page"},
      {"sub-link/up.html", 0, "home"},
      {"around.html", 0, "page"},
      {"self/self/sub/page.html", 0, "page"},
      {"sub/../index.html", 0, "home"},
      {"", 0, nullptr},
      {"sub-link", 0, nullptr},
      {"self", 0, nullptr},
      {"secret.txt", EXDEV, nullptr},
      {"outside/diary.txt", EXDEV, nullptr},
      {"outside", EXDEV, nullptr},
      {"up/outside/diary.txt", EXDEV, nullptr},
      {"up", EXDEV, nullptr},
      {"../outside/diary.txt", EXDEV, nullptr},
      {"sub/../../outside/diary.txt", EXDEV, nullptr},
      {"/etc/passwd", EXDEV, nullptr},
      {"passwd.txt", EXDEV, nullptr},
      {"absolute-inside.html", EXDEV, nullptr},
      {"dangling.html", ENOENT, nullptr},
      {"missing.html", ENOENT, nullptr},
      {"loop-a.html", ELOOP, nullptr},
      {"index.html/x.html", ENOTDIR, nullptr},
  };
  const UniqueFd folder = root();
  using Road = std::expected<UniqueFd, int> (*)(const UniqueFd&, std::string_view, int);
  // Both functions share one signature, so the same rows run through each, and a difference in any
  // errno shows up under the road's name.
  const std::pair<const char*, Road> roads[] = {{"openat2", open_beneath},
                                                {"walk", open_beneath_by_walk}};
  for (const auto& [road, open] : roads) {
    for (const Case& c : cases) {
      auto fd = open(folder, c.relative, O_RDONLY);
      EXPECT_EQ(error_of(fd), c.error) << road << ": " << c.relative;
      // Rows that expect an error are finished here, and so is a row whose open failed
      // unexpectedly, since there is no descriptor to examine.
      if (!fd || c.error != 0) continue;
      struct stat info {};
      ASSERT_EQ(::fstat(fd->get(), &info), 0);
      if (c.content == nullptr) {
        EXPECT_TRUE(S_ISDIR(info.st_mode)) << road << ": " << c.relative;
      } else {
        std::string bytes(64, '\0');
        const ssize_t got = ::read(fd->get(), bytes.data(), bytes.size());
        // A failed read counts as zero bytes, so it shows up as wrong content instead of a bad
        // length.
        EXPECT_EQ(bytes.substr(0, got < 0 ? 0 : got), c.content) << road << ": " << c.relative;
      }
    }
    // O_NOFOLLOW leaves a link in the last place unfollowed, as open() does.
    auto link_itself = open(folder, "secret.txt", O_PATH | O_NOFOLLOW);
    // The target of secret.txt lies outside, yet this open succeeds, because the link itself is an
    // entry of the project. O_PATH is what allows a descriptor for a link.
    ASSERT_TRUE(link_itself.has_value()) << road;
    struct stat info {};
    ASSERT_EQ(::fstat(link_itself->get(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode)) << road;
  }
}

// /proc's links name open files and processes, not paths: neither road follows one.
TEST_F(PosixFiles, MagicLinksAreNotFollowed) {
  auto proc = open_folder("/proc/self");
  ASSERT_TRUE(proc.has_value());
  // The magic link stands last in "exe" and "fd/0" and in the middle in the other two, so both
  // positions are covered.
  for (const char* magic : {"exe", "cwd/index.html", "root/etc/passwd", "fd/0"}) {
    EXPECT_FALSE(open_beneath(*proc, magic, O_RDONLY).has_value()) << magic;
    EXPECT_FALSE(open_beneath_by_walk(*proc, magic, O_RDONLY).has_value()) << magic;
  }
  // An ordinary file in the same folder opens, so the refusals above come from the links and not
  // from /proc as a whole.
  EXPECT_TRUE(open_beneath(*proc, "status", O_RDONLY).has_value());
}

TEST_F(PosixFiles, ReplaceFileFollowsLinksInsideOnlyAndLeavesThem) {
  put("real/target.html", "old");
  link("real/target.html", "link.html");
  link("link.html", "chain.html");
  link("real/later.html", "dangling.html");
  link("../outside/diary.txt", "secret.txt");
  link("../outside", "outside");
  const UniqueFd folder = root();
  // The write passes through two links, chain.html to link.html to real/target.html. Only the file
  // at the end changes; replacing the first name instead would turn the link into a file.
  EXPECT_EQ(replace_file(folder, "chain.html", "new"), 0);
  EXPECT_EQ(get("real/target.html"), "new");
  EXPECT_TRUE(fs::is_symlink(project_ / "chain.html"));
  // The link exists but its target does not, so the save creates real/later.html where the link
  // points.
  EXPECT_EQ(replace_file(folder, "dangling.html", "made"), 0);
  EXPECT_EQ(get("real/later.html"), "made");

  EXPECT_EQ(replace_file(folder, "secret.txt", "overwritten"), EXDEV);
  EXPECT_EQ(replace_file(folder, "outside/diary.txt", "overwritten"), EXDEV);
  // Here the last name does not exist and the parent is what leads out, so the parent has to be
  // checked before anything is created.
  EXPECT_EQ(replace_file(folder, "outside/new.txt", "planted"), EXDEV);
  EXPECT_EQ(temp_.get("outside/diary.txt"), "diary");
  EXPECT_EQ(outside_tree(), std::vector<std::string>{"diary.txt"});
  // The full list also proves that no temporary file stays behind, neither from the two saves that
  // worked nor from the three that were refused.
  EXPECT_EQ(tree(),
            (std::vector<std::string>{"chain.html", "dangling.html", "link.html", "outside", "real",
                                      "real/later.html", "real/target.html", "secret.txt"}));
}

TEST_F(PosixFiles, CreateFoldersStaysBeneath) {
  put("sub/keep.html", "x");
  link("sub", "sub-link");
  link("../outside", "outside");
  const UniqueFd folder = root();
  // The link is followed in the middle of the path, so both new folders end up in sub.
  EXPECT_EQ(create_folders(folder, "sub-link/made/deeper"), 0);
  EXPECT_TRUE(fs::is_directory(project_ / "sub" / "made" / "deeper"));
  EXPECT_EQ(create_folders(folder, "sub-link"), 0) << "a link to a folder inside is a folder";
  // The empty path is the folder itself, which is already there.
  EXPECT_EQ(create_folders(folder, ""), 0);
  EXPECT_EQ(create_folders(folder, "outside/made"), EXDEV);
  EXPECT_EQ(create_folders(folder, "outside/made/deeper"), EXDEV);
  EXPECT_EQ(create_folders(folder, "outside"), EXDEV);
  // A file in the last place gives EEXIST, while a file that would have to be passed through gives
  // ENOTDIR, as the next check shows.
  EXPECT_EQ(create_folders(folder, "sub/keep.html"), EEXIST);
  EXPECT_EQ(create_folders(folder, "sub/keep.html/x"), ENOTDIR);
  EXPECT_EQ(outside_tree(), std::vector<std::string>{"diary.txt"});
}

TEST_F(PosixFiles, RenameWithoutReplacingReplacesNothing) {
  fs::create_directory(project_ / "folder");
  put("file", "kept");
  link("file", "link");
  link("missing", "dangling");
  link("../outside/diary.txt", "secret");
  const UniqueFd folder = root();
  struct Case {
    const char* target;
    int error;
  };
  // Whatever holds the name blocks the move, even a dangling link or one that leads outside,
  // because the target name is not followed.
  const Case cases[] = {
      {"file", EEXIST},     {"folder", EEXIST}, {"link", EEXIST},
      {"dangling", EEXIST}, {"secret", EEXIST}, {"fresh", 0},
  };
  for (const Case& c : cases) {
    // The source is written anew for each row with the target's name as its content, so the checks
    // can tell which row's file they are reading.
    put("source", c.target);
    EXPECT_EQ(rename_without_replacing(folder, "source", c.target), c.error) << c.target;
    if (c.error == 0) {
      EXPECT_FALSE(fs::exists(project_ / "source")) << c.target;
      EXPECT_EQ(get(c.target), c.target);
    } else {
      EXPECT_EQ(get("source"), c.target);
    }
  }
  EXPECT_EQ(get("file"), "kept");
  EXPECT_TRUE(fs::is_symlink(project_ / "dangling"));
  EXPECT_EQ(rename_without_replacing(folder, "gone", "other"), ENOENT);
  // A link is moved itself; its target stays where it is.
  EXPECT_EQ(rename_without_replacing(folder, "link", "moved-link"), 0);
  EXPECT_TRUE(fs::is_symlink(project_ / "moved-link"));
  EXPECT_EQ(get("file"), "kept");
  link("../outside", "outside");
  // The file "fresh" exists since the last row of the loop, so the error comes from the target's
  // parent leading outside.
  EXPECT_EQ(rename_without_replacing(folder, "fresh", "outside/fresh"), EXDEV);
  EXPECT_EQ(outside_tree(), std::vector<std::string>{"diary.txt"});
}

TEST_F(PosixFiles, RemoveFileRemovesTheEntryInItsOwnFolder) {
  put("sub/a.html", "x");
  link("sub", "sub-link");
  link("../outside/diary.txt", "secret.txt");
  link("../outside", "outside");
  const UniqueFd folder = root();
  // Links are followed on the way to the parent folder, so this removes a.html from sub.
  EXPECT_EQ(remove_file(folder, "sub-link/a.html"), 0);
  EXPECT_FALSE(fs::exists(project_ / "sub" / "a.html"));
  EXPECT_EQ(remove_file(folder, "outside/diary.txt"), EXDEV);
  // Folders are refused, even though the name itself lies inside the project.
  EXPECT_EQ(remove_file(folder, "sub"), EISDIR);
  EXPECT_EQ(remove_file(folder, "secret.txt"), 0) << "the link itself, never its target";
  EXPECT_EQ(temp_.get("outside/diary.txt"), "diary");
}

TEST_F(PosixFiles, EntryTypesAndExistenceAreSeenBeneath) {
  put("file.html", "x");
  fs::create_directory(project_ / "sub");
  link("file.html", "link.html");
  link("sub", "sub-link");
  link("missing", "dangling");
  link("../outside/diary.txt", "secret.txt");
  ASSERT_EQ(::mkfifo(at("pipe").c_str(), 0600), 0);
  const UniqueFd folder = root();
  // The two answers differ for links. The type is that of the link's target, so a dangling link
  // gives ENOENT and one leading outside gives EXDEV. Existence asks about the name itself, so
  // both are there. A missing parent, as in missing/x, counts as absent and not as an error.
  struct Case {
    const char* relative;
    std::expected<EntryType, int> type;
    std::expected<bool, int> exists;
  };
  const Case cases[] = {
      {"file.html", EntryType::kFile, true},
      {"link.html", EntryType::kFile, true},
      {"sub", EntryType::kFolder, true},
      {"sub-link", EntryType::kFolder, true},
      {"pipe", EntryType::kOther, true},
      {"dangling", std::unexpected(ENOENT), true},
      {"secret.txt", std::unexpected(EXDEV), true},
      {"missing", std::unexpected(ENOENT), false},
      {"missing/x", std::unexpected(ENOENT), false},
      {"../outside/diary.txt", std::unexpected(EXDEV), std::unexpected(EXDEV)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(entry_type(folder, c.relative), c.type) << c.relative;
    EXPECT_EQ(entry_exists(folder, c.relative), c.exists) << c.relative;
  }
}

TEST_F(PosixFiles, DirectoryReaderTellsLinksApartWithoutFollowingThem) {
  fs::create_directory(project_ / "sub");
  put("file", "x");
  link("file", "link-to-file");
  link("sub", "link-to-sub");
  link("missing", "dangling");
  ASSERT_EQ(::mkfifo(at("pipe").c_str(), 0600), 0);

  // The reader takes over the descriptor, which is why the identity check below opens the project
  // again.
  auto directory = DirectoryReader::open(root());
  ASSERT_TRUE(directory.has_value()) << describe_os_error(directory.error());
  std::map<std::string, EntryType> types;
  for (;;) {
    auto next = directory->next();
    ASSERT_TRUE(next.has_value()) << describe_os_error(next.error());
    // An empty entry inside a successful result marks the end of the folder; an error is a
    // separate outcome and has already been ruled out above.
    if (!*next) break;
    types[(*next)->name] = (*next)->type;
  }
  // The map is compared as a whole, so "." and ".." must not be reported either.
  EXPECT_EQ(types, (std::map<std::string, EntryType>{{"dangling", EntryType::kLink},
                                                     {"file", EntryType::kFile},
                                                     {"link-to-file", EntryType::kLink},
                                                     {"link-to-sub", EntryType::kLink},
                                                     {"pipe", EntryType::kOther},
                                                     {"sub", EntryType::kFolder}}));

  // The identity finds a folder again under another name, as the listing's cycle test needs.
  const UniqueFd folder = root();
  const auto identity_of = [&](const std::string& relative) -> std::optional<FileIdentity> {
    auto opened = open_beneath(folder, relative, O_RDONLY | O_DIRECTORY);
    if (!opened) return std::nullopt;
    auto reader = DirectoryReader::open(std::move(*opened));
    auto id = reader ? reader->identity() : std::unexpected(reader.error());
    return id ? std::optional(*id) : std::nullopt;
  };
  // Without this, two failed lookups would both be empty and the comparison below would pass.
  ASSERT_TRUE(identity_of("sub").has_value());
  // Opening the link by its path follows it to sub, so both names reach the same folder.
  EXPECT_EQ(identity_of("sub"), identity_of("link-to-sub"));
  EXPECT_NE(identity_of("sub"), identity_of(""));
  EXPECT_EQ(error_of(open_folder(at("missing"))), ENOENT);
  EXPECT_EQ(error_of(open_folder(at("file"))), ENOTDIR);
}

// The web extension sizes its buffer from regular_file_size and then reads every file into
// it; a file that changed size in between must be noticed.
TEST_F(PosixFiles, SizeAndExactReadSeeOnlyRegularFilesOfThatSize) {
  put("file", "abc");
  link("file", "link");
  link("../outside/diary.txt", "secret");
  fs::create_directory(project_ / "sub");
  ASSERT_EQ(::mkfifo(at("pipe").c_str(), 0600), 0);
  const UniqueFd folder = root();
  EXPECT_EQ(regular_file_size(folder, "file"), 3u);
  EXPECT_EQ(regular_file_size(folder, "link"), 3u);
  // Folders, missing names and links that lead outside all give no size, so a caller cannot tell
  // these cases apart.
  EXPECT_EQ(regular_file_size(folder, "sub"), std::nullopt);
  EXPECT_EQ(regular_file_size(folder, "missing"), std::nullopt);
  EXPECT_EQ(regular_file_size(folder, "secret"), std::nullopt);

  struct Case {
    const char* name;
    size_t size;
    bool read;
  };
  // The buffer must match the file exactly: for the three bytes of "abc", 2 is too short and 4 too
  // long. An empty buffer does not make a missing name, a folder or a pipe succeed. The size 5 for
  // "secret" fits the diary, so that row fails only because the link leaves the project.
  const Case cases[] = {
      {"file", 3, true},     {"link", 3, true}, {"file", 2, false},   {"file", 4, false},
      {"missing", 0, false}, {"sub", 0, false}, {"secret", 5, false}, {"pipe", 0, false},
  };
  for (const Case& c : cases) {
    // The filler differs from the file's bytes, so a match with "abc" shows that the whole buffer
    // was written.
    std::string buffer(c.size, '-');
    EXPECT_EQ(read_file_exactly(folder, c.name, buffer), c.read) << c.name << " " << c.size;
    if (c.read) {
      EXPECT_EQ(buffer, "abc");
    }
  }
  // Opening a pipe for reading normally blocks until someone opens it for writing, so this check
  // would hang if the helper opened it that way.
  EXPECT_EQ(error_of(read_whole_file(folder, "pipe")), ENOENT) << "never waits for a writer";
  EXPECT_EQ(error_of(read_whole_file(folder, "secret")), EXDEV);
}

TEST_F(PosixFiles, SaveTemporaryNamesAreOnlyTheSavesOwn) {
  // A name counts only as the fixed lower-case prefix, digits, a dash, digits and then .tmp at the
  // very end. So 1-99 passes, while an empty number, a letter among the digits, a third number or
  // a further extension fails.
  const std::pair<const char*, bool> cases[] = {
      {".tolami-save-1234-0.tmp", true}, {".tolami-save-1-99.tmp", true},
      {".tolami-save-1234.tmp", false},  {".tolami-save--0.tmp", false},
      {".tolami-save-12a-0.tmp", false}, {".tolami-save-1-0.tmp.html", false},
      {"tolami-save-1-0.tmp", false},    {".tolami-save-1-0-2.tmp", false},
      {".Tolami-save-1-0.tmp", false},   {".tolami-save-1-.tmp", false},
  };
  for (const auto& [name, expected] : cases) {
    EXPECT_EQ(is_save_temporary_name(name), expected) << name;
  }
}

// Only a stale regular file of the save's own name goes; the age is the caller's.
TEST_F(PosixFiles, StaleSaveTemporaryIsRemovedWhenOldEnough) {
  // Just one of these four entries is both a regular file and correctly named. The others each
  // miss one condition: a name without numbers, a link and a folder.
  put(".tolami-save-1-0.tmp", "half");
  put(".tolami-save-x.tmp", "other");
  link("../outside/diary.txt", ".tolami-save-1-1.tmp");
  fs::create_directory(project_ / ".tolami-save-1-2.tmp");
  const UniqueFd folder = root();
  // Keeping a young file is not an error, so the result is 0 and only the file's presence shows
  // what happened.
  EXPECT_EQ(remove_stale_save_temporary(folder.get(), ".tolami-save-1-0.tmp"), 0);
  EXPECT_TRUE(fs::exists(project_ / ".tolami-save-1-0.tmp")) << "too young at the default age";
  // With a minimum age of zero, age no longer protects anything, so name and type alone decide.
  // The last name does not exist, and that is reported as 0 as well.
  for (const char* name : {".tolami-save-1-0.tmp", ".tolami-save-x.tmp", ".tolami-save-1-1.tmp",
                           ".tolami-save-1-2.tmp", ".tolami-save-9-9.tmp"}) {
    EXPECT_EQ(remove_stale_save_temporary(folder.get(), name, std::chrono::seconds(0)), 0) << name;
  }
  // Only the regular file with the proper name is gone, and the diary behind the link is
  // unchanged.
  EXPECT_EQ(tree(), (std::vector<std::string>{".tolami-save-1-1.tmp", ".tolami-save-1-2.tmp",
                                              ".tolami-save-x.tmp"}));
  EXPECT_EQ(temp_.get("outside/diary.txt"), "diary");
}

}  // namespace
}  // namespace tolami
