/*
 * Writes real folders to disk, bundles them, decodes the bytes with an independent reader and
 * compares the result with what list_project_files returns for the same folder. The listing serves
 * as the oracle, so these tests prove agreement between the two paths rather than which files
 * belong in a listing. bundle_of collects the writer's pieces into one string, BundleReader parses
 * it front to back, and DecodedBundle carries the outcome to the assertions. Failing folders and a
 * sink that refuses data are covered separately.
 */
#include "project_bundle.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "project_files.h"

namespace tolami {
namespace {

namespace fs = std::filesystem;

// What a bundle says: its files in order, and how it ended ("E", or "X" with the text).
struct DecodedBundle {
  std::vector<ProjectFile> files;
  // The number announced in the header, kept apart from files.size() so that a test can check
  // both.
  std::uint32_t count = 0;
  std::string ending;
  std::string failure;
};

// A strict reader of the layout in project_bundle.h; a malformed bundle fails the test.
class BundleReader {
 public:
  // Keeps only a view, so the bytes must outlive the reader. A temporary string is fine in
  // BundleReader(bundle_of(...)).decode(), because it lives until the full expression ends and the
  // decoded pieces are copies.
  explicit BundleReader(std::string_view bytes) : bytes_(bytes) {}

  DecodedBundle decode() {
    DecodedBundle bundle;
    EXPECT_EQ(take(4), kBundleMagic);
    bundle.count = u32();
    while (ok_ && at_ < bytes_.size()) {
      const char tag = take(1)[0];
      if (tag == kBundleFileTag) {
        ProjectFile file;
        // The nested read runs first: the length is consumed, then that many bytes. Path lengths
        // take 4 bytes and content lengths 8.
        file.path = take(u32());
        file.bytes = take(u64());
        bundle.files.push_back(std::move(file));
      } else if (tag == kBundleEndTag || tag == kBundleFailureTag) {
        bundle.ending = tag;
        if (tag == kBundleFailureTag) bundle.failure = take(u32());
        EXPECT_EQ(at_, bytes_.size()) << "bytes after the end";
        return bundle;
      } else {
        // The tag is printed as a number since it may be unprintable, and its position is at_ - 1
        // because take() has already moved past it.
        ADD_FAILURE() << "unknown tag " << int(tag) << " at " << at_ - 1;
        ok_ = false;
      }
    }
    ADD_FAILURE() << "the bundle has no end";
    return bundle;
  }

 private:
  std::string take(std::uint64_t size) {
    // at_ never exceeds the size, so the subtraction cannot wrap, whereas at_ + size could with a
    // corrupt 64-bit length.
    if (!ok_ || size > bytes_.size() - at_) {
      ok_ = false;
      ADD_FAILURE() << "cut off at " << at_;
      // Zero bytes stand in for the missing ones so that callers can still index the piece. The
      // cap of 8 covers the widest integer and keeps a bogus length from causing a huge
      // allocation.
      return std::string(size > 8 ? 8 : size, '\0');
    }
    std::string piece(bytes_.substr(at_, size));
    at_ += size;
    return piece;
  }
  std::uint64_t little_endian(int size) {
    const std::string piece = take(size);
    std::uint64_t value = 0;
    // Goes from the last byte to the first, so 02 01 00 00 gives 0x0102 = 258. Without the
    // unsigned cast, a byte such as 0xff would sign-extend and overwrite the higher bits.
    for (int i = size - 1; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(piece[i]);
    return value;
  }
  std::uint32_t u32() { return static_cast<std::uint32_t>(little_endian(4)); }
  std::uint64_t u64() { return little_endian(8); }

  std::string_view bytes_;
  std::size_t at_ = 0;
  bool ok_ = true;
};

std::string bundle_of(const std::string& folder) {
  std::string bytes;
  // True is expected for failing folders too: their failure travels inside the bundle, and false
  // is what a refusing sink leads to.
  EXPECT_TRUE(write_project_bundle(folder, [&bytes](std::string_view piece) {
    bytes += piece;
    return true;
  }));
  return bytes;
}

std::string every_byte_value() {
  std::string bytes;
  // The counter is an int because a char could not reach 256 to end the loop.
  for (int value = 0; value < 256; ++value) bytes.push_back(static_cast<char>(value));
  return bytes;
}

class BundleFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "tolami-bundle-XXXXXX").string();
    // mkdtemp replaces the X's in place, so pattern holds the real path only after this call.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
  }
  void TearDown() override {
    // Errors are dropped because most folders have no locked.js to unlock.
    std::error_code ignored;
    fs::permissions(folder_ / "locked.js", fs::perms::owner_all, ignored);
    fs::remove_all(folder_, ignored);
  }
  void put(const std::string& relative, const std::string& content) {
    const fs::path path = folder_ / relative;
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
  }
  fs::path folder_;
};

// Each case is a folder; its bundle must hold exactly what list_project_files returns.
const struct FolderCase {
  const char* name;
  // Relative path and content. Contents with a NUL inside need an explicit length, or the literal
  // would be cut at that NUL.
  std::vector<std::pair<std::string, std::string>> files;
} kFolders[] = {
    {"the project folder of the listing's own example",
     {{"index.html", "<p>"},
      {"style.css", "a{}"},
      {"css/extra.css", "b"},
      {"img/Cat.PNG", std::string("\x89PN\0\xff", 5)},
      {"README", "readme"},
      {".env", "SECRET=1"},
      {"node_modules/lib.js", "x"},
      {"package-lock.json", "{}"}}},
    {"every byte value, in a text file and in an image",
     {{"bytes.txt", every_byte_value()}, {"bytes.png", every_byte_value()}}},
    {"contents that are not UTF-8",
     {{"broken.js", "a\xff\xfe\xc3("},
      {"half.css", "\xe2\x82"},
      {"nul.html", std::string(3, '\0')}}},
    {"names that are not UTF-8 and backslashes",
     {{"caf\xe9.js", "x"}, {"a\\b.css", "y"}, {"\xed\xa0\x80.html", "z"}}},
    {"empty files", {{"empty.html", ""}, {"img/empty.png", ""}, {"index.html", "<!doctype html>"}}},
    {"Korean names",
     {{"한글.html", "<h1>안녕</h1>"},
      {"그림/고양이.png", "\x89PNG"},
      {"스크립트/시작.js", "let 값 = 1;"}}},
    {"nested folders, sorted by the bytes of whole paths",
     {{"a/b/c/d/e.js", "1"},
      {"a/b.js", "2"},
      {"a.js", "3"},
      {"a-b/c.js", "4"},
      {"B.js", "5"},
      {"a/b/c/z.js", "6"}}},
    {"blocked names and disallowed types skipped at any depth",
     {{"src/.hidden/x.js", "1"},
      {"src/dist/y.js", "2"},
      {"deep/build/z.js", "3"},
      {"deep/Node_Modules/m.js", "4"},
      {"deep/ok.js", "5"},
      {"tool.exe", "6"},
      {"notes.docx", "7"},
      {"deep/yarn.lock", "8"},
      {"native/main.cpp", "9"}}},
    {"an empty folder", {}},
};

TEST_F(BundleFolder, HoldsTheListingsFilesBytesAndOrder) {
  for (const FolderCase& folder_case : kFolders) {
    SCOPED_TRACE(folder_case.name);
    // Each case gets a fresh folder, so files of the previous case cannot leak into the listing.
    // The fixture's own TearDown removes the last one.
    TearDown();
    SetUp();
    for (const auto& [path, content] : folder_case.files) put(path, content);

    auto listed = list_project_files(folder_.string());
    ASSERT_TRUE(listed.has_value()) << listed.error();
    const DecodedBundle bundle = BundleReader(bundle_of(folder_.string())).decode();
    EXPECT_EQ(bundle.ending, "E");
    EXPECT_EQ(bundle.count, listed->size());
    // Fatal, unlike the count check above, because the loop indexes both lists.
    ASSERT_EQ(bundle.files.size(), listed->size());
    for (std::size_t i = 0; i < listed->size(); ++i) {
      EXPECT_EQ(bundle.files[i].path, (*listed)[i].path) << "file " << i;
      EXPECT_EQ(bundle.files[i].bytes, (*listed)[i].bytes) << (*listed)[i].path;
    }
  }
}

TEST_F(BundleFolder, FailuresCarryTheListingsText) {
  put("index.html", "<p>");
  put("locked.js", "secret");
  fs::permissions(folder_ / "locked.js", fs::perms::none);
  // Asked after the bits are cleared: a user who can still read the file would get a successful
  // listing, so the last case is skipped.
  const bool can_read_anyway = ::access((folder_ / "locked.js").c_str(), R_OK) == 0;

  const struct {
    std::string folder;
    bool skip;
  } cases[] = {
      {(folder_ / "missing").string(), false},
      {(folder_ / "index.html").string(), false},
      {folder_.string() + std::string(1, '\0'), false},
      {folder_.string(), can_read_anyway},  // root reads every file
  };
  for (const auto& failing : cases) {
    if (failing.skip) continue;
    SCOPED_TRACE(failing.folder);
    auto listed = list_project_files(failing.folder);
    ASSERT_FALSE(listed.has_value());
    const DecodedBundle bundle = BundleReader(bundle_of(failing.folder)).decode();
    EXPECT_EQ(bundle.ending, "X");
    EXPECT_EQ(bundle.failure, listed.error());
  }
}

TEST_F(BundleFolder, StopsWhenTheReaderIsGone) {
  for (int i = 0; i < 20; ++i) put("file" + std::to_string(i) + ".js", std::string(1000, 'x'));
  int pieces = 0;
  // The sink accepts pieces 1 to 3 and refuses the 4th. A further call would raise the counter to
  // 5, so the exact count shows that writing stopped at once.
  EXPECT_FALSE(
      write_project_bundle(folder_.string(), [&pieces](std::string_view) { return ++pieces < 4; }));
  EXPECT_EQ(pieces, 4) << "nothing is sent after the sink refused a piece";
}

}  // namespace
}  // namespace tolami
