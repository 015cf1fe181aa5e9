/*
 * Tests listing, bundling, writing, importing, deleting, renaming and folder creation on real
 * files in a temporary folder. The fixture gives each test its own folder; a test fills it, calls
 * the library, then compares the returned text and often the whole tree, which shows that a
 * refused command left nothing behind. Error cases compare complete Korean messages, with the
 * system's own error text appended where an OS call failed. Cases that depend on permission bits
 * run in a forked child without root rights, whose result comes back as a string because
 * assertions made in a child would not reach the parent's test result.
 */
#include "project_files.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "project_bundle.h"
#include "project_json.h"
#include "temp_folder.h"

namespace tolami {
namespace {

namespace fs = std::filesystem;

// Several commands are expected to answer with these same three texts. They are compared in full,
// so a change of wording in the library has to be repeated here.
constexpr const char* kFolderNotFound = "프로젝트 폴더를 찾을 수 없습니다.";
constexpr const char* kOutside = "프로젝트 폴더 밖의 파일은 사용할 수 없습니다.";
constexpr const char* kNotClassFile = "수업용 웹 파일만 만들거나 저장할 수 있습니다.";

// Gives the variable end of an expected message: tests join a fixed Korean prefix to the text for
// an errno value such as EACCES.
std::string os_text(int error_number) { return describe_os_error(error_number); }

// Runs `body` as an unprivileged user, so that permission bits apply even when the tests
// run as root; the body's result text comes back through a pipe. Without root, the body
// runs in a child as the current user.
std::string run_unprivileged(const std::function<std::string()>& body) {
  // The pipe is made before the fork so that both processes hold its ends. Each closes the end it
  // does not use.
  int pipe_ends[2];
  if (::pipe(pipe_ends) != 0) return "pipe failed";
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipe_ends[0]);
    // The group is changed first, because after setuid has given up root the process may no longer
    // change its group. If either call fails the child stops with code 3, so the body never runs
    // with root rights by accident.
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(3);
    // The body works on the child's copy of memory. Variables it changes stay unchanged in the
    // parent, and only the returned text and changes on disk survive.
    const std::string text = body();
    // The text goes out in one write, and a short or failed write becomes exit code 4. Leaving
    // through _exit skips destructors and exit handlers, so the child's copy of the fixture does
    // not clean up the folder the parent still uses.
    const ssize_t written = ::write(pipe_ends[1], text.data(), text.size());
    ::_exit(written == static_cast<ssize_t>(text.size()) ? 0 : 4);
  }
  ::close(pipe_ends[1]);
  // The parent has just closed its own write end; while that stayed open, read would never report
  // the end of the text. Reading comes before waitpid because a child with more text than the pipe
  // holds would block in write while the parent waited for it to exit.
  std::string text;
  char buffer[4096];
  ssize_t got;
  while ((got = ::read(pipe_ends[0], buffer, sizeof buffer)) > 0) text.append(buffer, got);
  ::close(pipe_ends[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  // A signal, a failed change of user (3) and an incomplete write (4) all end up as this text,
  // which no test expects, so they show up as a failed comparison.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "child failed";
  return text;
}

// Folds success and failure into one string, so a single comparison checks both and an unexpected
// error prints its message.
std::string outcome_text(const Status& status) { return status ? "ok" : status.error(); }

// GoogleTest constructs a new fixture object for every test, so files, links and permission
// changes do not carry over from one test to the next.
class ProjectFolder : public ::testing::Test {
 protected:
  // The umask is fixed as well, because it is inherited from whoever starts the tests: a mask of
  // 077 would strip the read bits that the unprivileged children and the 0644 check on new files
  // rely on.
  void SetUp() override {
    // Other users (the unprivileged children) must be able to reach the fixture.
    fs::permissions(folder_, fs::perms(0755));
    ::umask(022);
  }

  void put(const std::string& relative, const std::string& content) {
    temp_.put(relative, content);
  }
  std::string get(const std::string& relative) const { return temp_.get(relative); }
  std::string folder() const { return folder_.string(); }
  // Paths of every entry below the folder, to show that a refused command touched nothing.
  std::vector<std::string> tree() const { return temp_.tree(); }

  // This must stay declared before folder_, since members are initialised in declaration order and
  // folder_ takes its value from temp_.path().
  TempFolder temp_{"tolami-files"};
  fs::path folder_ = temp_.path();
};

// --- listing ----------------------------------------------------------------------------

std::vector<std::string> listed_paths(const std::string& folder) {
  auto files = list_project_files(folder);
  // EXPECT is used because ASSERT returns without a value and so cannot stand in a function that
  // returns one. The conditional keeps error() from being called on a successful result. After a
  // failure the caller gets an empty list.
  EXPECT_TRUE(files.has_value()) << (files ? "" : files.error());
  std::vector<std::string> paths;
  if (files) {
    for (const ProjectFile& file : *files) paths.push_back(file.path);
  }
  return paths;
}

TEST_F(ProjectFolder, ListsAllowedUnblockedFilesSortedWithExactJson) {
  // The first four files are to be listed and the last four left out. The expected JSON is in path
  // order, not in the order of creation.
  put("index.html", "<p>");
  put("style.css", "a{}");
  put("css/extra.css", "b");
  // The explicit length 5 keeps the NUL and the byte after it, which a plain literal would lose.
  // The bytes must appear as unsigned numbers, 0x89 as 137 and 0xff as 255, and the capital .PNG
  // must count as an allowed ending.
  put("img/Cat.PNG", std::string("\x89PN\0\xff", 5));
  put("README", "readme");
  put(".env", "SECRET=1");
  put("node_modules/lib.js", "x");
  put("package-lock.json", "{}");

  auto files = list_project_files(folder());
  ASSERT_TRUE(files.has_value()) << files.error();
  EXPECT_EQ(project_files_to_json(*files), R"([{"path":"css/extra.css","bytes":[98]},)"
                                           R"({"path":"img/Cat.PNG","bytes":[137,80,78,0,255]},)"
                                           R"({"path":"index.html","bytes":[60,112,62]},)"
                                           R"({"path":"style.css","bytes":[97,123,125]}])");
}

// Order follows the unsigned bytes of the whole path: B (0x42), Z (0x5a), _ (0x5f), a (0x61), then
// 0xed. "a.html" precedes "a/b.html" because '.' is 0x2e and '/' is 0x2f. Comparing signed chars
// would put the 0xed name first, and ignoring case would move B and Z.
TEST_F(ProjectFolder, SortsByPathBytes) {
  for (const char* name :
       {"a/b.html", "a.html", "B.html", "\xed\x95\x9c.html", "Z/z.css", "_.js"}) {
    put(name, "");
  }
  EXPECT_EQ(listed_paths(folder()), (std::vector<std::string>{"B.html", "Z/z.css", "_.js", "a.html",
                                                              "a/b.html", "\xed\x95\x9c.html"}));
}

TEST_F(ProjectFolder, EmptyResultsAreEmptyArrays) {
  EXPECT_EQ(project_files_to_json(*list_project_files(folder())), "[]");
  // These are left out for different reasons: a name without an ending, an ending that is not
  // allowed, and two blocked folders. Files that are all filtered out give the same "[]" as an
  // empty folder.
  put("notes", "x");
  put("app.ts", "x");
  put("dist/index.html", "x");
  put(".git/config.json", "x");
  EXPECT_EQ(project_files_to_json(*list_project_files(folder())), "[]");
  // An allowed file without content is still listed, with an empty byte array.
  put("empty.txt", "");
  EXPECT_EQ(project_files_to_json(*list_project_files(folder())),
            R"([{"path":"empty.txt","bytes":[]}])");
}

// Blocked names match whatever their case (Dist, Native) but only as whole names, so dist2 is
// listed. The rule covers names below the folder that is passed in, not that folder's own name.
TEST_F(ProjectFolder, BlockedFoldersAtAnyDepthAreSkippedButTheProjectFolderNameIsNot) {
  put("dist/in.html", "x");
  put("a/Dist/in.html", "x");
  put("a/.git/in.html", "x");
  put("a/Native/in.html", "x");
  put("a/dist2/in.html", "x");
  EXPECT_EQ(listed_paths(folder()), std::vector<std::string>{"a/dist2/in.html"});

  put("DIST/index.html", "x");  // the project folder itself may have a blocked name
  EXPECT_EQ(listed_paths((folder_ / "DIST").string()), std::vector<std::string>{"index.html"});
}

TEST_F(ProjectFolder, LinksAreFollowedAndDanglingOnesLeftOut) {
  put("real/target.html", "hi");
  fs::create_symlink("real/target.html", folder_ / "link.html");
  fs::create_symlink("missing.html", folder_ / "dangling.html");
  fs::create_directory_symlink("real", folder_ / "linked");
  auto files = list_project_files(folder());
  ASSERT_TRUE(files.has_value()) << files.error();
  // The single file on disk appears under three paths. A folder reached by a second route is
  // listed again, so the walk may not drop folders merely because it has already visited them.
  ASSERT_EQ(files->size(), 3u);
  EXPECT_EQ((*files)[0].path, "link.html");
  EXPECT_EQ((*files)[0].bytes, "hi");
  EXPECT_EQ((*files)[1].path, "linked/target.html");
  EXPECT_EQ((*files)[2].path, "real/target.html");
}

// A loop of links is walked once: the folder a link leads back to is listed where it stands,
// and the link into it is not entered again.
TEST_F(ProjectFolder, LinkBackToAFolderBeingWalkedIsWalkedOnce) {
  put("a.html", "x");
  fs::create_symlink("self.html", folder_ / "self.html");  // unresolvable: left out
  put("sub/b.html", "x");
  // Relative targets are resolved from the folder holding the link: "up" leads to the project
  // folder, "here" does too, and "again" leads to sub itself. Entering them would give endless
  // paths such as sub/up/sub/up/a.html.
  fs::create_directory_symlink("..", folder_ / "sub" / "up");
  fs::create_directory_symlink(".", folder_ / "here");
  fs::create_directory_symlink("../sub", folder_ / "sub" / "again");
  EXPECT_EQ(listed_paths(folder()), (std::vector<std::string>{"a.html", "sub/b.html"}));
}

// A save killed while it writes leaves its temporary file; the next listing of that folder
// removes it once it is stale, and lists it in no case.
TEST_F(ProjectFolder, ListingRemovesAKilledSavesStaleTemporaryFile) {
  put("css/style.css", "old");
  const std::string root = folder();
  // Past the file-size limit the system ends the process with SIGXFSZ, mid-write.
  const pid_t child = ::fork();
  if (child == 0) {
    // The replacement is 20 bytes long, so a limit of 4 stops it partway. SIGXFSZ keeps its
    // default action here, which ends the process before the save can tidy up.
    const rlimit limit{4, 4};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    (void)write_project_file(root, "css/style.css", "a longer replacement");
    ::_exit(0);
  }
  // If the save had survived the limit, the child would have exited with 0 and the signal check
  // below would fail.
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << "status " << status;
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(folder_ / "css")) {
    left.push_back(entry.path().filename().string());
  }
  ASSERT_EQ(left.size(), 2u) << "the killed save left its temporary file";
  // Directory iteration has no fixed order, so the temporary file may be either of the two
  // entries.
  const std::string temporary = left[0] == "style.css" ? left[1] : left[0];
  ASSERT_TRUE(is_save_temporary_name(temporary)) << temporary;
  // Names like it that are not the save's own, and a link of its form, stay.
  put("css/.tolami-save-x.tmp", "not ours");
  fs::create_symlink("style.css", folder_ / "css" / ".tolami-save-7-7.tmp");

  EXPECT_EQ(listed_paths(folder()), std::vector<std::string>{"css/style.css"});
  EXPECT_TRUE(fs::exists(folder_ / "css" / temporary)) << "a young one may still be written";
  // Moving the file's time back replaces a real wait; two minutes must be older than the age at
  // which the listing treats it as stale. The time comes from file_time_type's own clock because
  // last_write_time expects that clock, whose epoch may differ from the system clock's.
  const auto minutes_ago = fs::file_time_type::clock::now() - std::chrono::minutes(2);
  fs::last_write_time(folder_ / "css" / temporary, minutes_ago);
  EXPECT_EQ(listed_paths(folder()), std::vector<std::string>{"css/style.css"});
  EXPECT_EQ(tree(), (std::vector<std::string>{"css", "css/.tolami-save-7-7.tmp",
                                              "css/.tolami-save-x.tmp", "css/style.css"}));
  // The killed save wrote to its temporary file first, so the real file still holds its old text.
  EXPECT_EQ(get("css/style.css"), "old");
}

TEST_F(ProjectFolder, LinkedProjectFolderIsListed) {
  put("real/index.html", "x");
  fs::create_directory_symlink(folder_ / "real", folder_ / "alias");
  EXPECT_EQ(listed_paths((folder_ / "alias").string()), std::vector<std::string>{"index.html"});
  // With a trailing slash the system resolves the link itself, while without one a check that does
  // not follow links would see a link instead of a folder. Both spellings must list the same file.
  EXPECT_EQ(listed_paths((folder_ / "alias").string() + "/"),
            std::vector<std::string>{"index.html"});
}

TEST_F(ProjectFolder, NamesAreMadeTextAndBackslashesBecomeSlashes) {
  // A backslash is an ordinary character in a file name here, so this is one file in the top
  // folder that is listed as "a/b.html".
  put("a\\b.html", "1");
  put("a\\.env.html", "2");  // becomes "a/.env.html": blocked after the replacement
  // The byte 0xff is not valid UTF-8 and comes out as U+FFFD, the bytes EF BF BD. The next name
  // checks JSON escaping of a control character and of quotes, and sorts first because it starts
  // with 0x01.
  put("caf\xff.css", "3");
  put("\x01\"q\".js", "4");
  auto files = list_project_files(folder());
  ASSERT_TRUE(files.has_value()) << files.error();
  EXPECT_EQ(project_files_to_json(*files),
            "[{\"path\":\"\\u0001\\\"q\\\".js\",\"bytes\":[52]},"
            "{\"path\":\"a/b.html\",\"bytes\":[49]},"
            "{\"path\":\"caf\xEF\xBF\xBD.css\",\"bytes\":[51]}]");
}

TEST_F(ProjectFolder, MissingProjectFolderIsRefused) {
  put("file.html", "x");
  // An empty path, a missing folder and a regular file must all give the same message.
  for (const std::string& path : {std::string(), folder() + "/nope", folder() + "/file.html"}) {
    auto files = list_project_files(path);
    ASSERT_FALSE(files.has_value()) << path;
    EXPECT_EQ(files.error(), kFolderNotFound) << path;
  }
}

TEST_F(ProjectFolder, UnreadableFolderOrFileFailsTheWholeListing) {
  put("index.html", "x");
  put("locked/page.html", "x");
  // Without any permission bits the folder cannot be opened. The readable index.html beside it
  // must not come back as a partial list.
  fs::permissions(folder_ / "locked", fs::perms(0));
  const std::string root = folder();
  const auto list = [root] {
    auto files = list_project_files(root);
    return files ? std::string("listed") : files.error();
  };
  EXPECT_EQ(run_unprivileged(list), "폴더를 읽을 수 없습니다: " + os_text(EACCES));

  // A blocked folder is never opened, so its permissions do not matter.
  fs::rename(folder_ / "locked", folder_ / "build");
  EXPECT_EQ(run_unprivileged(list), "listed");

  // Here the folder can be read and only the file cannot, which calls for the other message.
  put("secret.css", "x");
  fs::permissions(folder_ / "secret.css", fs::perms(0));
  EXPECT_EQ(run_unprivileged(list), "파일을 읽을 수 없습니다: " + os_text(EACCES));
  // Files that are not listed are never opened.
  fs::rename(folder_ / "secret.css", folder_ / "secret.doc");
  EXPECT_EQ(run_unprivileged(list), "listed");
}

// The window's bundle of the same folders ends with the listing's own failure text; the
// files sent before it are those the walk had found.
TEST_F(ProjectFolder, BundleOfAnUnreadableFolderOrFileEndsWithTheListingsText) {
  put("index.html", "x");
  put("locked/page.html", "x");
  fs::permissions(folder_ / "locked", fs::perms(0));
  const std::string root = folder();
  // The text after the bundle's last failure tag, or "complete".
  const auto bundle_ending = [root] {
    std::string bytes;
    // The bundle arrives in pieces, so they are joined before its ending can be examined.
    write_project_bundle(root, [&bytes](std::string_view piece) {
      bytes += piece;
      return true;
    });
    if (!bytes.empty() && bytes.back() == kBundleEndTag) return std::string("complete");
    // Five bytes are skipped, the tag itself and the four that follow it, to reach the text. The
    // npos test has to come first, because npos + 5 wraps round to 4 and would pass the length
    // test; that length test keeps substr from throwing on a bundle that is cut short.
    const std::size_t tag = bytes.rfind(kBundleFailureTag);
    return tag == std::string::npos || bytes.size() < tag + 5 ? std::string("malformed")
                                                              : bytes.substr(tag + 5);
  };
  EXPECT_EQ(run_unprivileged(bundle_ending), "폴더를 읽을 수 없습니다: " + os_text(EACCES));
  fs::rename(folder_ / "locked", folder_ / "build");
  EXPECT_EQ(run_unprivileged(bundle_ending), "complete");
  put("secret.css", "x");
  fs::permissions(folder_ / "secret.css", fs::perms(0));
  EXPECT_EQ(run_unprivileged(bundle_ending), "파일을 읽을 수 없습니다: " + os_text(EACCES));
}

// --- write ------------------------------------------------------------------------------

TEST_F(ProjectFolder, WriteCreatesFoldersAndReplacesContent) {
  ASSERT_EQ(outcome_text(write_project_file(folder(), "css/deep/new.css", "a{}")), "ok");
  EXPECT_EQ(get("css/deep/new.css"), "a{}");
  // The second text is shorter than the first, so a save that overwrote without cutting the file
  // would leave the old tail visible.
  ASSERT_EQ(outcome_text(write_project_file(folder(), "index.html", "first, longer text")), "ok");
  ASSERT_EQ(outcome_text(write_project_file(folder(), "index.html", "second")), "ok");
  EXPECT_EQ(get("index.html"), "second");
  // "./index.html" has to reach the same file, and empty content is a valid save that empties it.
  ASSERT_EQ(outcome_text(write_project_file(folder(), "./index.html", "")), "ok");
  EXPECT_EQ(get("index.html"), "");
  ASSERT_EQ(outcome_text(write_project_file(folder(), "한글.txt", "안녕")), "ok");
  EXPECT_EQ(get("한글.txt"), "안녕");
  // No temporary file is left beside the saved ones.
  EXPECT_EQ(tree(), (std::vector<std::string>{"css", "css/deep", "css/deep/new.css", "index.html",
                                              "한글.txt"}));
  EXPECT_EQ(fs::status(folder_ / "index.html").permissions(), fs::perms(0644));
}

TEST_F(ProjectFolder, WriteKeepsPermissionBitsAndOwner) {
  put("page.html", "old");
  fs::permissions(folder_ / "page.html", fs::perms(0640));
  // Only root may give a file away, so the call must succeed for root and is expected to fail for
  // other users. In the latter case the file keeps its owner and the later comparison still holds.
  ASSERT_EQ(::chown((folder_ / "page.html").c_str(), 65534, 65534) == 0, ::geteuid() == 0);
  struct stat before {};
  ::stat((folder_ / "page.html").c_str(), &before);
  ASSERT_EQ(outcome_text(write_project_file(folder(), "page.html", "new")), "ok");
  struct stat after {};
  ::stat((folder_ / "page.html").c_str(), &after);
  EXPECT_EQ(get("page.html"), "new");
  // The mask removes the file type from st_mode and leaves the permission bits. A save that puts a
  // new file in place of the old one has to carry mode and owner over, or they would be those of a
  // newly made file.
  EXPECT_EQ(after.st_mode & 07777, 0640u);
  EXPECT_EQ(after.st_uid, before.st_uid);
  EXPECT_EQ(after.st_gid, before.st_gid);
}

TEST_F(ProjectFolder, WriteThroughLinkReplacesTheLinkTarget) {
  put("real/target.html", "old");
  fs::create_symlink("real/target.html", folder_ / "link.html");
  fs::create_symlink("link.html", folder_ / "chain.html");
  // The path leads through two links to real/target.html. Moving a new file onto "chain.html"
  // itself would destroy the link and leave the target old, so the links must be resolved first.
  ASSERT_EQ(outcome_text(write_project_file(folder(), "chain.html", "new")), "ok");
  EXPECT_TRUE(fs::is_symlink(folder_ / "chain.html"));
  EXPECT_TRUE(fs::is_symlink(folder_ / "link.html"));
  EXPECT_EQ(get("real/target.html"), "new");
  EXPECT_EQ(tree(),
            (std::vector<std::string>{"chain.html", "link.html", "real", "real/target.html"}));

  // The target does not exist yet but its folder does. Saving through the link creates the target
  // and keeps the link.
  fs::create_symlink("real/later.html", folder_ / "dangling.html");
  ASSERT_EQ(outcome_text(write_project_file(folder(), "dangling.html", "made")), "ok");
  EXPECT_TRUE(fs::is_symlink(folder_ / "dangling.html"));
  EXPECT_EQ(get("real/later.html"), "made");
}

TEST_F(ProjectFolder, FailedWriteLeavesTheOldFileAndNoTemporaryFile) {
  put("index.html", "precious");
  // The unprivileged child must be able to add the temporary file and write the target.
  fs::permissions(folder_, fs::perms(0777));
  fs::permissions(folder_ / "index.html", fs::perms(0666));
  const std::string root = folder();
  // A file-size limit makes the write itself fail after the temporary file was made.
  const std::string limited = run_unprivileged([root] {
    ::signal(SIGXFSZ, SIG_IGN);
    // With SIGXFSZ ignored, passing the limit makes write return EFBIG instead of ending the
    // process, so the save can remove its temporary file and report. The limit applies to the
    // child alone and to files, not to the pipe carrying the result.
    const rlimit limit{4, 4};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    return outcome_text(write_project_file(root, "index.html", "a longer replacement"));
  });
  EXPECT_EQ(limited, "파일을 저장할 수 없습니다: " + os_text(EFBIG));
  EXPECT_EQ(get("index.html"), "precious");
  EXPECT_EQ(tree(), std::vector<std::string>{"index.html"});
}

TEST_F(ProjectFolder, WritableFileInReadOnlyFolderIsStillSaved) {
  put("index.html", "old");
  fs::permissions(folder_ / "index.html", fs::perms(0666));
  // A folder with mode 0555 accepts no new entries, so no temporary file can be made beside the
  // target. The save can then only write into the existing file, which its own 0666 bits permit.
  fs::permissions(folder_, fs::perms(0555));
  const std::string root = folder();
  EXPECT_EQ(run_unprivileged(
                [root] { return outcome_text(write_project_file(root, "index.html", "new")); }),
            "ok");
  EXPECT_EQ(get("index.html"), "new");
  // A file that does not exist yet needs a new entry in the folder, so here the same mode leads to
  // EACCES.
  EXPECT_EQ(run_unprivileged(
                [root] { return outcome_text(write_project_file(root, "other.html", "new")); }),
            "파일을 저장할 수 없습니다: " + os_text(EACCES));
}

TEST_F(ProjectFolder, WriteErrors) {
  put("page.html", "x");
  // A folder with an allowed file name gets past the name check, so the save itself has to report
  // EISDIR.
  fs::create_directories(folder_ / "img.png");
  struct Case {
    std::string folder;
    const char* path;
    std::string message;
  };
  // The last rows separate two failures. For "page.html/a.css" the folder to be made is page.html,
  // a name already taken by a file (EEXIST). For "page.html/sub/a.css" a file stands in the middle
  // of the path (ENOTDIR).
  const Case cases[] = {
      {folder() + "/missing", "index.html", kFolderNotFound},
      {folder(), "../x.html", kOutside},
      {folder(), "/etc/x.html", kOutside},
      {folder(), "node_modules/a.js", kNotClassFile},
      {folder(), ".env", kNotClassFile},
      {folder(), "notes.doc", kNotClassFile},
      {folder(), "page.html/a.css", "폴더를 만들 수 없습니다: " + os_text(EEXIST)},
      {folder(), "page.html/sub/a.css", "폴더를 만들 수 없습니다: " + os_text(ENOTDIR)},
      {folder(), "img.png", "파일을 저장할 수 없습니다: " + os_text(EISDIR)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(outcome_text(write_project_file(c.folder, c.path, "new")), c.message) << c.path;
  }
  EXPECT_EQ(tree(), (std::vector<std::string>{"img.png", "page.html"}));
  EXPECT_EQ(get("page.html"), "x");

  // A file the user may not write is refused rather than replaced.
  fs::permissions(folder_, fs::perms(0777));
  // The folder is open to everyone, so the system would allow a new file to be moved over this
  // one. The refusal must therefore come from checking the write permission of page.html itself.
  fs::permissions(folder_ / "page.html", fs::perms(0444));
  const std::string root = folder();
  EXPECT_EQ(run_unprivileged(
                [root] { return outcome_text(write_project_file(root, "page.html", "new")); }),
            "파일을 저장할 수 없습니다: " + os_text(EACCES));
  EXPECT_EQ(get("page.html"), "x");
}

// --- import ---------------------------------------------------------------------------

TEST_F(ProjectFolder, ImportWritesTheBytesUnderTheirOwnNameAndReplacesAnOldFile) {
  // A PNG's first bytes, a NUL among them, under a Korean name in a new folder.
  const std::string png("\x89PNG\r\n\x1a\n\x00\x00\x00\x0dIHDR", 16);
  ASSERT_EQ(outcome_text(import_project_file(folder(), "img/고양이.png", png)), "ok");
  EXPECT_EQ(get("img/고양이.png"), png);
  // The old content is longer than the four new bytes, so leftovers would show in the comparison.
  put("song.mp3", "an older, longer recording");
  const std::string sound("\xff\xfb\x90\x00", 4);
  ASSERT_EQ(outcome_text(import_project_file(folder(), "song.mp3", sound)), "ok");
  EXPECT_EQ(get("song.mp3"), sound);
  ASSERT_EQ(outcome_text(import_project_file(folder(), "empty.txt", "")), "ok");
  EXPECT_EQ(get("empty.txt"), "");
  EXPECT_EQ(tree(), (std::vector<std::string>{"empty.txt", "img", "img/고양이.png", "song.mp3"}));
}

TEST_F(ProjectFolder, ImportRefusesPathsFirstThenSizes) {
  put("page.html", "x");
  // The limit is inclusive: exactly kImportFileBytes bytes are accepted and one more is refused.
  const std::string at_limit(contract::kImportFileBytes, 'a');
  const std::string over_limit(contract::kImportFileBytes + 1, 'a');
  struct Case {
    std::string folder;
    const char* path;
    std::string message;
  };
  // Every row is sent with the oversized content, so the first four prove that folder and path
  // errors are reported before the size. Only the last, with a valid path, gets the size message.
  const Case cases[] = {
      {folder() + "/missing", "a.png", kFolderNotFound},
      {folder(), "../a.png", kOutside},
      {folder(), "notes.doc", kNotClassFile},
      {folder(), ".secret.png", kNotClassFile},
      {folder(), "page.html", "20MB보다 큰 파일은 가져올 수 없습니다."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(outcome_text(import_project_file(c.folder, c.path, over_limit)), c.message) << c.path;
  }
  EXPECT_EQ(tree(), (std::vector<std::string>{"page.html"}));
  EXPECT_EQ(get("page.html"), "x");

  ASSERT_EQ(outcome_text(import_project_file(folder(), "big.mp4", at_limit)), "ok");
  EXPECT_EQ(fs::file_size(folder_ / "big.mp4"), contract::kImportFileBytes);
}

// --- delete -----------------------------------------------------------------------------

TEST_F(ProjectFolder, DeleteRemovesTheFileOrLinkAndKeepsItsFolder) {
  put("css/a.css", "x");
  put("real.html", "x");
  fs::create_symlink("real.html", folder_ / "link.html");
  // Folder css stays although this was its only file. Deleting link.html below removes the link
  // and leaves real.html.
  ASSERT_EQ(outcome_text(delete_project_file(folder(), "css/a.css")), "ok");
  ASSERT_EQ(outcome_text(delete_project_file(folder(), "link.html")), "ok");
  EXPECT_EQ(tree(), (std::vector<std::string>{"css", "real.html"}));
}

TEST_F(ProjectFolder, DeleteErrors) {
  fs::create_directories(folder_ / "img.png");
  put("locked/a.css", "x");
  // Removing a file takes write permission on its folder, not on the file, so 0555 here is what
  // makes the unprivileged delete fail.
  fs::permissions(folder_ / "locked", fs::perms(0555));
  fs::create_symlink("missing.html", folder_ / "dangling.html");
  struct Case {
    std::string folder;
    const char* path;
    std::string message;
  };
  constexpr const char* kNoFile = "삭제할 파일을 찾을 수 없습니다.";
  // The last three rows share one message: nothing there, a folder, and a link whose target is
  // missing. That link is refused and stays in the tree, unlike a link to an existing file, which
  // can be deleted.
  const Case cases[] = {
      {folder() + "/missing", "index.html", kFolderNotFound},
      {folder(), "../x.html", kOutside},
      {folder(), ".env", kNotClassFile},
      {folder(), "gone.html", kNoFile},
      {folder(), "img.png", kNoFile},
      {folder(), "dangling.html", kNoFile},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(outcome_text(delete_project_file(c.folder, c.path)), c.message) << c.path;
  }
  const std::string root = folder();
  EXPECT_EQ(
      run_unprivileged([root] { return outcome_text(delete_project_file(root, "locked/a.css")); }),
      "파일을 삭제할 수 없습니다: " + os_text(EACCES));
  EXPECT_EQ(tree(),
            (std::vector<std::string>{"dangling.html", "img.png", "locked", "locked/a.css"}));
}

// --- rename -----------------------------------------------------------------------------

TEST_F(ProjectFolder, RenameMovesTheFileIntoNewFolders) {
  put("a.html", "A");
  put("c.html", "C");
  // A rename may change the ending as long as the new one is allowed; the content is not touched.
  ASSERT_EQ(outcome_text(rename_project_file(folder(), "a.html", "b.css")), "ok");
  ASSERT_EQ(outcome_text(rename_project_file(folder(), "c.html", "pages/deep/c.html")), "ok");
  EXPECT_EQ(get("b.css"), "A");
  EXPECT_EQ(get("pages/deep/c.html"), "C");
  EXPECT_EQ(tree(),
            (std::vector<std::string>{"b.css", "pages", "pages/deep", "pages/deep/c.html"}));
}

TEST_F(ProjectFolder, RenameMovesAPictureAndASoundIntoANewFolderByteForByte) {
  // The lengths 10 and 4 are given because both strings contain a NUL, which would otherwise cut
  // them short.
  const std::string png("\x89PNG\r\n\x1a\n\0\xff", 10);
  const std::string mp3("\xff\xfb\x90\0", 4);
  put("cat.png", png);
  put("img/song.mp3", mp3);
  ASSERT_EQ(outcome_text(rename_project_file(folder(), "cat.png", "images/고양이.png")), "ok");
  ASSERT_EQ(outcome_text(rename_project_file(folder(), "img/song.mp3", "sounds/song.mp3")), "ok");
  EXPECT_EQ(get("images/고양이.png"), png);
  EXPECT_EQ(get("sounds/song.mp3"), mp3);
  // The emptied folder img remains after its only file has moved away.
  EXPECT_EQ(tree(), (std::vector<std::string>{"images", "images/고양이.png", "img", "sounds",
                                              "sounds/song.mp3"}));
}

TEST_F(ProjectFolder, RenameReplacesNotEvenADanglingLink) {
  put("a.html", "A");
  fs::create_symlink("missing.html", folder_ / "b.html");
  // A check that follows links would find nothing at b.html, and the system's rename would then
  // silently replace the link. The name must count as taken because the link itself exists.
  EXPECT_EQ(outcome_text(rename_project_file(folder(), "a.html", "b.html")),
            "이미 같은 이름의 파일이 있습니다.");
  EXPECT_TRUE(fs::is_symlink(folder_ / "b.html"));
  EXPECT_EQ(get("a.html"), "A");
}

TEST_F(ProjectFolder, RenameErrors) {
  put("a.html", "A");
  put("b.html", "B");
  put("page.html", "P");
  fs::create_directories(folder_ / "dir.html");
  fs::create_symlink("b.html", folder_ / "link.html");
  struct Case {
    std::string folder;
    const char* from;
    const char* to;
    std::string message;
  };
  constexpr const char* kNoSource = "이름을 바꿀 파일을 찾을 수 없습니다.";
  constexpr const char* kTaken = "이미 같은 이름의 파일이 있습니다.";
  // The rows also fix the order of checks: "gone.html" to "b.html" breaks two rules and must
  // report the missing source. A file, a folder and a link all count as a taken target.
  const Case cases[] = {
      {folder() + "/missing", "a.html", "z.html", kFolderNotFound},
      {folder(), "../a.html", "z.html", kOutside},
      {folder(), "a.html", "/tmp/z.html", kOutside},
      {folder(), "a.html", "z.doc", kNotClassFile},
      {folder(), "a.html", ".env", kNotClassFile},
      {folder(), "gone.html", "b.html", kNoSource},  // the source is tested first
      {folder(), "dir.html", "z.html", kNoSource},
      {folder(), "a.html", "b.html", kTaken},
      {folder(), "a.html", "dir.html", kTaken},
      {folder(), "a.html", "link.html", kTaken},
      {folder(), "a.html", "page.html/z.html", "폴더를 만들 수 없습니다: " + os_text(EEXIST)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(outcome_text(rename_project_file(c.folder, c.from, c.to)), c.message)
        << c.from << " -> " << c.to;
  }
  EXPECT_EQ(tree(),
            (std::vector<std::string>{"a.html", "b.html", "dir.html", "link.html", "page.html"}));

  put("locked/x.html", "X");
  // Moving a file out of a folder changes that folder, so write permission is needed there as well
  // as at the destination.
  fs::permissions(folder_ / "locked", fs::perms(0555));
  const std::string root = folder();
  EXPECT_EQ(run_unprivileged([root] {
              return outcome_text(rename_project_file(root, "locked/x.html", "y.html"));
            }),
            "파일 이름을 바꿀 수 없습니다: " + os_text(EACCES));
  EXPECT_EQ(get("locked/x.html"), "X");
}

// --- new folders ------------------------------------------------------------------------

TEST_F(ProjectFolder, NewFolderIsMadeWithItsParentsAndATakenNameIsLeftAlone) {
  put("index.html", "home");
  put("css/site.css", "a {}");
  fs::create_symlink("gone", folder_ / "dangling");
  // The rows run in order on one tree: "images" is made by the first and found taken by the fifth.
  // A trailing slash and a leading "./" are accepted.
  const std::pair<const char*, std::string> cases[] = {
      {"images", "made"},      {"art/animals/cats", "made"}, {"css/parts/", "made"},
      {"./sounds", "made"},    {"images", "taken"},          {"css", "taken"},
      {"index.html", "taken"}, {"dangling", "taken"},
  };
  for (const auto& [path, expected] : cases) {
    auto made = create_project_folder(folder(), path);
    // There are three outcomes: an error, true for a new folder, and false for a name already in
    // use, which is not an error. False covers a folder, a file and a dangling link alike.
    EXPECT_EQ(made ? (*made ? "made" : "taken") : made.error(), expected) << path;
  }
  EXPECT_EQ(tree(), (std::vector<std::string>{"art", "art/animals", "art/animals/cats", "css",
                                              "css/parts", "css/site.css", "dangling", "images",
                                              "index.html", "sounds"}));
  EXPECT_TRUE(fs::is_symlink(folder_ / "dangling"));
}

TEST_F(ProjectFolder, NewFolderErrors) {
  put("page.html", "P");
  constexpr const char* kRefused = "이 이름으로는 폴더를 만들 수 없습니다.";
  // Paths are std::string here so that the row with a NUL keeps all three bytes; as a C string it
  // would shrink to the valid name "a". "a/../../x" leaves the project because the first ".."
  // cancels "a" and the second climbs above it.
  const std::pair<std::string, std::string> cases[] = {
      {"", kRefused},
      {".", kRefused},
      {"/", kOutside},
      {"/tmp/x", kOutside},
      {"../x", kOutside},
      {"a/../../x", kOutside},
      {".git", kRefused},
      {"img/node_modules", kRefused},
      {"Dist", kRefused},
      {std::string("a\0b", 3), kRefused},
      {"page.html/x", "폴더를 만들 수 없습니다: " + os_text(EEXIST)},
  };
  for (const auto& [path, expected] : cases) {
    auto made = create_project_folder(folder(), path);
    EXPECT_EQ(made ? "ok" : made.error(), expected) << path;
  }
  EXPECT_EQ(create_project_folder(folder() + "/missing", "x").error(), kFolderNotFound);
  // Folder img is absent too, so "img/node_modules" was refused before its parent was made.
  EXPECT_EQ(tree(), (std::vector<std::string>{"page.html"}));

  fs::create_directories(folder_ / "locked");
  fs::permissions(folder_ / "locked", fs::perms(0555));
  const std::string root = folder();
  EXPECT_EQ(run_unprivileged([root] {
              auto made = create_project_folder(root, "locked/x");
              return made ? std::string("ok") : made.error();
            }),
            "폴더를 만들 수 없습니다: " + os_text(EACCES));
}

}  // namespace
}  // namespace tolami
