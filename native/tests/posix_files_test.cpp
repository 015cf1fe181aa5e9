/*
 * Runs the POSIX file helpers on real files, links and pipes in a temporary folder that each test
 * gets afresh. Some helpers return an errno value with 0 for success, some an expected value with
 * errno as its error, and some only yes or no. The tests turn these into one int where a table has
 * to compare them. After a call they also look at what is left on disk, since a refused call must
 * change nothing.
 */
#include "posix_files.h"

#include <stdlib.h>
#include <sys/stat.h>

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

// Maps success to 0, which is no errno value, so results of this kind compare like those of the
// helpers that return a bare int.
template <typename T>
int error_of(const std::expected<T, int>& result) {
  return result ? 0 : result.error();
}

class PosixFiles : public ::testing::Test {
 protected:
  std::string at(const std::string& relative) const { return (folder_ / relative).string(); }
  void put(const std::string& relative, const std::string& content) const {
    temp_.put(relative, content);
  }
  std::string get(const std::string& relative) const { return temp_.get(relative); }
  // Names of every entry below the folder, to show what a call left behind.
  std::vector<std::string> tree() const { return temp_.tree(); }

  TempFolder temp_{"tolami-posix"};
  // Members are initialised in the order they are declared, so temp_ has to stand before this
  // line.
  fs::path folder_ = temp_.path();
};

// The system would read each of these names only up to the NUL and act on "x" or on the
// folder itself; every helper must refuse them instead.
TEST_F(PosixFiles, PathsWithANulByteNameNothing) {
  put("x", "old");
  const std::string x = at("x");
  // The length is given because a string built from the bare literal would end at the NUL and come
  // out empty.
  const std::string x_nul = x + std::string("\0y", 2);
  // A helper that answers yes or no says no as ENOENT here.
  const auto said_no = [](bool answer) { return answer ? 0 : ENOENT; };
  struct Case {
    const char* helper;
    // A std::function hides the differing signatures, so one loop can run every helper.
    std::function<int()> call;
  };
  const Case cases[] = {
      {"create_folders", [&] { return create_folders(at("made") + std::string("\0y", 2)); }},
      {"replace_file", [&] { return replace_file(x_nul, "new"); }},
      {"rename_without_replacing (source)",
       [&] { return rename_without_replacing(x_nul, at("moved")); }},
      {"rename_without_replacing (target)",
       [&] { return rename_without_replacing(x, at("moved") + std::string("\0y", 2)); }},
      {"remove_file", [&] { return remove_file(x_nul); }},
      {"read_whole_file", [&] { return error_of(read_whole_file(x_nul)); }},
      {"DirectoryReader::open",
       [&] { return error_of(DirectoryReader::open(folder_.string() + std::string("\0", 1))); }},
      {"path_exists", [&] { return said_no(path_exists(x_nul)); }},
      {"is_regular_file", [&] { return said_no(is_regular_file(x_nul)); }},
      {"regular_file_size", [&] { return said_no(regular_file_size(x_nul).has_value()); }},
      {"read_file_exactly",
       [&] {
         // Three bytes is the size of "old": a helper that cut the name at the NUL would read "x"
         // with success and be caught.
         char buffer[3];
         return said_no(read_file_exactly(x_nul, buffer));
       }},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.call(), ENOENT) << c.helper;
    // The listing shows a stray "made" or "moved" as well as a lost "x"; the content check below
    // shows an overwrite.
    EXPECT_EQ(tree(), std::vector<std::string>{"x"}) << c.helper;
    EXPECT_EQ(get("x"), "old") << c.helper;
    // Whatever a failed case did is undone, so that the next one starts alike.
    fs::remove_all(folder_);
    fs::create_directory(folder_);
    put("x", "old");
  }
}

TEST_F(PosixFiles, RenameWithoutReplacingReplacesOnlyNothingOrADanglingLink) {
  fs::create_directory(folder_ / "folder");
  put("file", "kept");
  // A link's relative target is resolved from the link's own folder, not from the current one.
  fs::create_symlink("file", folder_ / "link");
  fs::create_symlink("missing", folder_ / "dangling");
  struct Case {
    const char* target;
    int error;
  };
  const Case cases[] = {
      {"file", EEXIST}, {"folder", EEXIST}, {"link", EEXIST}, {"dangling", 0}, {"fresh", 0},
  };
  for (const Case& c : cases) {
    // The source holds the name of the current target, so the content found afterwards tells which
    // round it came from.
    put("source", c.target);
    EXPECT_EQ(rename_without_replacing(at("source"), at(c.target)), c.error) << c.target;
    if (c.error == 0) {
      EXPECT_FALSE(fs::exists(folder_ / "source")) << c.target;
      // is_symlink looks at the link itself, so this shows that the renamed file took the dangling
      // link's place.
      EXPECT_FALSE(fs::is_symlink(folder_ / c.target)) << c.target;
      EXPECT_EQ(get(c.target), c.target);
    } else {
      EXPECT_EQ(get("source"), c.target);
    }
  }
  // "link" points to this file, so a write through the link would show here too.
  EXPECT_EQ(get("file"), "kept");
  EXPECT_TRUE(fs::is_directory(folder_ / "folder"));
  EXPECT_TRUE(fs::is_symlink(folder_ / "link"));
  EXPECT_EQ(rename_without_replacing(at("gone"), at("other")), ENOENT);
}

TEST_F(PosixFiles, DirectoryReaderTellsEntriesApartThroughLinks) {
  fs::create_directory(folder_ / "sub");
  put("file", "x");
  fs::create_symlink("file", folder_ / "link-to-file");
  fs::create_directory_symlink("sub", folder_ / "link-to-sub");
  fs::create_symlink("missing", folder_ / "dangling");
  // Opening a pipe can block until a writer comes, so a reader that opened entries to learn their
  // type could hang here.
  ASSERT_EQ(::mkfifo(at("pipe").c_str(), 0600), 0);

  auto directory = DirectoryReader::open(folder_.string());
  ASSERT_TRUE(directory.has_value()) << describe_os_error(directory.error());
  std::map<std::string, EntryType> types;
  for (;;) {
    auto next = directory->next();
    ASSERT_TRUE(next.has_value()) << describe_os_error(next.error());
    // next() has three outcomes: an error, an empty optional at the end, or an entry.
    if (!*next) break;
    EXPECT_EQ((*next)->path, at((*next)->name));
    // A map makes the unspecified order of directory entries irrelevant, and the exact comparison
    // below also fails if "." or ".." is reported.
    types[(*next)->name] = (*next)->type;
  }
  EXPECT_EQ(types, (std::map<std::string, EntryType>{{"dangling", EntryType::kOther},
                                                     {"file", EntryType::kFile},
                                                     {"link-to-file", EntryType::kFile},
                                                     {"link-to-sub", EntryType::kFolder},
                                                     {"pipe", EntryType::kOther},
                                                     {"sub", EntryType::kFolder}}));

  // The identity finds a folder again under another name, as the listing's cycle test needs.
  const auto identity_of = [this](const std::string& relative) -> std::optional<FileIdentity> {
    auto opened = DirectoryReader::open(at(relative));
    if (!opened) return std::nullopt;
    auto id = opened->identity();
    return id ? std::optional(*id) : std::nullopt;
  };
  // Checked first because two failed lookups would both be nullopt and compare equal below.
  ASSERT_TRUE(identity_of("sub").has_value());
  EXPECT_EQ(identity_of("sub"), identity_of("link-to-sub"));
  EXPECT_NE(identity_of("sub"), identity_of("."));

  EXPECT_EQ(error_of(DirectoryReader::open(at("missing"))), ENOENT);
  EXPECT_EQ(error_of(DirectoryReader::open(at("file"))), ENOTDIR);
}

// The web extension sizes its buffer from regular_file_size and then reads every file into
// it; a file that changed size in between must be noticed.
TEST_F(PosixFiles, SizeAndExactReadSeeOnlyRegularFilesOfThatSize) {
  put("file", "abc");
  fs::create_symlink("file", folder_ / "link");
  fs::create_directory(folder_ / "sub");
  EXPECT_EQ(regular_file_size(at("file")), 3u);
  EXPECT_EQ(regular_file_size(at("link")), 3u);
  EXPECT_EQ(regular_file_size(at("sub")), std::nullopt);
  EXPECT_EQ(regular_file_size(at("missing")), std::nullopt);

  struct Case {
    const char* name;
    size_t size;
    bool read;
  };
  // A size of 2 is too small and 4 too large for the three bytes of "abc", and both must fail.
  // With size 0 there is nothing to read, yet a missing file or a folder is still no success.
  const Case cases[] = {
      {"file", 3, true},  {"link", 3, true},     {"file", 2, false},
      {"file", 4, false}, {"missing", 0, false}, {"sub", 0, false},
  };
  for (const Case& c : cases) {
    std::string buffer(c.size, '-');
    EXPECT_EQ(read_file_exactly(at(c.name), buffer), c.read) << c.name << " " << c.size;
    if (c.read) {
      EXPECT_EQ(buffer, "abc");
    }
  }
}

}  // namespace
}  // namespace tolami
