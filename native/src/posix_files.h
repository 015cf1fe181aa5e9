// The one layer over POSIX descriptors and file-system calls that the listing, the file
// changes, the preview server and the web extension share. The helpers that hand a path to
// the system treat one holding a NUL byte as naming nothing (ENOENT where they give an
// errno): the system call would stop reading the name there and act on a shorter one.
#pragma once

#include <dirent.h>
#include <sys/socket.h>
#include <sys/types.h>

#include <cstddef>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace tolami {

// Flags for send() on a socket whose peer may be gone: no SIGPIPE where the system has the
// flag (macOS sets SO_NOSIGPIPE on each socket instead).
#ifdef MSG_NOSIGNAL
inline constexpr int kNoSignal = MSG_NOSIGNAL;
#else
inline constexpr int kNoSignal = 0;
#endif

// A command either succeeds with nothing or fails with one complete Korean message.
using Status = std::expected<void, std::string>;

// "<system text> (os error <n>)" for an errno value, the tail of every message that
// carries an operating-system failure.
std::string describe_os_error(int error_number);

// `prefix` followed by describe_os_error(error_number), as a failed Status or result.
std::unexpected<std::string> os_failure(std::string_view prefix, int error_number);

// Owns one file descriptor and closes it when dropped.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept;
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd();

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  int release();
  // Closes now and returns 0 or errno, so that a late write error is seen (some file
  // systems report it only at close).
  int close();

 private:
  int fd_ = -1;
};

// stat() through links: an existing directory / regular file / anything at all (a dangling
// link is nothing).
bool is_directory(const std::string& path);
bool is_regular_file(const std::string& path);
bool path_exists(const std::string& path);

// stat() through links: the size of a regular file, nullopt for anything else.
std::optional<std::size_t> regular_file_size(const std::string& path);

// `base` with `name` appended as one more component: a "/" between them unless `base` is
// empty or already ends with one.
std::string join_path(std::string_view base, std::string_view name);

// The path without its last component ("" when nothing is left, "/" for the root).
std::string parent_path(std::string_view path);

// The whole content of the file, read until end of file (the size stat reports is only a
// hint), or the errno of the failure.
std::expected<std::string, int> read_whole_file(const std::string& path);

// Fills `buffer` with the file's content: true only when the file holds exactly
// buffer.size() bytes (false for a shorter or longer one, or on any failure).
bool read_file_exactly(const std::string& path, std::span<char> buffer);

// The changes below each return 0 or the errno of the failure.

// Creates `path` and every missing folder above it; an existing folder (or "") is fine.
int create_folders(const std::string& path);

// Replaces the content of the file at `path`, followed through links to their final target
// (which need not exist yet). The bytes go to a hidden temporary file beside the target that
// is then renamed over it, so that a failure leaves the old content; the new file keeps the
// old one's permission bits, and its owner where the process may give it back. A device or
// a pipe is written to, not replaced, and so is a file the user may write in a folder the
// user may not add to.
int replace_file(const std::string& path, std::string_view content);

// Moves `source` to `target` unless something is at `target` (EEXIST then), checked by the
// rename itself where the file system can. A dangling link at `target` names nothing and is
// replaced.
int rename_without_replacing(const std::string& source, const std::string& target);

// Removes the file or link at `path` (never a folder).
int remove_file(const std::string& path);

// Device and inode: equal for two paths to the same file or folder.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

// What a folder entry is, seen through links: a dangling link, a socket or a device is
// kOther.
enum class EntryType { kFolder, kFile, kOther };

// One entry of a folder: its name and the folder's path joined with it.
struct DirectoryEntry {
  std::string name;
  std::string path;
  EntryType type = EntryType::kOther;
};

// An open folder, read one entry at a time in the order the system lists them; closed when
// dropped.
class DirectoryReader {
 public:
  // The folder at `path` (followed through links), opened, or errno.
  static std::expected<DirectoryReader, int> open(const std::string& path);

  // The opened folder's identity, or errno.
  std::expected<FileIdentity, int> identity() const;

  // The next entry other than "." and "..", nullopt after the last one, or errno.
  std::expected<std::optional<DirectoryEntry>, int> next();

 private:
  struct Closer {
    void operator()(DIR* directory) const { ::closedir(directory); }
  };
  DirectoryReader(std::string path, DIR* directory)
      : path_(std::move(path)), directory_(directory) {}

  std::string path_;
  std::unique_ptr<DIR, Closer> directory_;
};

}  // namespace tolami
