// The one layer over POSIX descriptors and file-system calls that the listing, the file
// changes, the project server and the web extension share; inside a project folder it works
// only beneath the folder's descriptor (below). The helpers that hand a path to
// the system treat one holding a NUL byte as naming nothing (ENOENT where they give an
// errno): the system call would stop reading the name there and act on a shorter one.
#pragma once

#include <dirent.h>
#include <sys/socket.h>
#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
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

// stat() through links: whether `path` is an existing directory. Only for a folder the pupil
// chose (its own path may hold links); every path inside it goes through the functions below.
bool is_directory(const std::string& path);

// `base` with `name` appended as one more component: a "/" between them unless `base` is
// empty or already ends with one.
std::string join_path(std::string_view base, std::string_view name);

// The path without its last component ("" when nothing is left, "/" for the root).
std::string parent_path(std::string_view path);

// --- Paths beneath a folder -------------------------------------------------------------
// A project folder is opened once by its path (links in that path are followed: the pupil
// chose it). Every path inside it is then a relative path resolved beneath that descriptor:
// a symbolic link may lead anywhere inside the folder, and one that leads out of it (an
// absolute target, or ".." above the folder) fails with EXDEV, as does a /proc "magic" link.
// A chain of more than 40 links (a loop) fails with ELOOP. Changes go through a descriptor
// of the resolved parent folder, so a link swapped in after the check cannot redirect them.
// A relative path with a NUL byte names nothing (ENOENT); "" names the folder itself.

// The folder at `path`, followed through links, opened for reading its entries, or errno
// (ENOTDIR for anything but a folder).
std::expected<UniqueFd, int> open_folder(const std::string& path);

// `relative` opened beneath `folder` with `flags` (O_RDONLY, O_PATH, O_DIRECTORY, O_NOFOLLOW,
// O_NONBLOCK; close-on-exec is added), or errno. O_NOFOLLOW leaves a link in the last
// component unfollowed, as open() does.
std::expected<UniqueFd, int> open_beneath(const UniqueFd& folder, std::string_view relative,
                                          int flags);

// The same, one component at a time with O_NOFOLLOW, following each link by its text: what
// open_beneath does where the system has no openat2. Exposed so that the tests hold both
// roads to the same table.
std::expected<UniqueFd, int> open_beneath_by_walk(const UniqueFd& folder, std::string_view relative,
                                                  int flags);

// What is at `relative`, followed through links beneath the folder, or errno (EXDEV for a
// link that leads out of it, ENOENT for a dangling one).
enum class EntryType { kFolder, kFile, kLink, kOther };
std::expected<EntryType, int> entry_type(const UniqueFd& folder, std::string_view relative);

// Whether anything at all (a link of any kind included) has the last name of `relative` in
// its folder, or errno for a folder that cannot be reached.
std::expected<bool, int> entry_exists(const UniqueFd& folder, std::string_view relative);

// A regular file opened for reading, with the size it had when opened.
struct OpenedFile {
  UniqueFd fd;
  std::uint64_t size = 0;
};

// The regular file at `relative`, opened for reading; anything else there (a folder, a pipe,
// a device) is ENOENT: no file to read.
std::expected<OpenedFile, int> open_regular_file(const UniqueFd& folder, std::string_view relative);

// The size of the regular file at `relative`, nullopt for anything else.
std::optional<std::size_t> regular_file_size(const UniqueFd& folder, std::string_view relative);

// The whole content of the regular file at `relative`, read until end of file (the size
// stat reports is only a hint), or the errno of the failure.
std::expected<std::string, int> read_whole_file(const UniqueFd& folder, std::string_view relative);

// Fills `buffer` with the content of the file at `relative`: true only when it is a regular
// file holding exactly buffer.size() bytes (false for a shorter or longer one, or on any
// failure).
bool read_file_exactly(const UniqueFd& folder, std::string_view relative, std::span<char> buffer);

// The changes below each return 0 or the errno of the failure.

// Creates the folder `name` (one component) directly in `folder`, never taking over anything
// already there (EEXIST then, a dangling link included).
int create_folder_exclusively(const UniqueFd& folder, std::string_view name);

// Creates the folder `relative` and every missing folder above it, each inside the folder
// it is made in; an existing folder (or "") is fine.
int create_folders(const UniqueFd& folder, std::string_view relative);

// Replaces the content of the file at `relative`, followed through links to their final
// target beneath the folder (which need not exist yet). The bytes go to a hidden temporary
// file (kSaveTemporaryPrefix...) beside the target that is then renamed over it, so that a
// failure leaves the old content; the new file keeps the old one's permission bits, and its
// owner where the process may give it back. A device or a pipe is written to, not replaced
// (never waiting for a pipe's reader), and so is a file the user may write in a folder the
// user may not add to.
int replace_file(const UniqueFd& folder, std::string_view relative, std::string_view content);

// Moves the entry at `source` (a link itself, not its target) to `target` unless something
// is at `target` (EEXIST then, a dangling link included), checked by the rename itself where
// the file system can.
int rename_without_replacing(const UniqueFd& folder, std::string_view source,
                             std::string_view target);

// Removes the file or link at `relative` (the link itself, never a folder).
int remove_file(const UniqueFd& folder, std::string_view relative);

// The temporary files of replace_file are named ".tolami-save-<pid>-<n>.tmp". One left behind
// by a save that was killed is removed by the next listing of its folder once it has not
// changed for kStaleSaveAge: a save in progress (in this process or another) writes its file
// without pause and renames it within seconds, even on a slow USB stick, while a minute is
// still short enough that a pupil never sees the leftover pile up.
inline constexpr std::string_view kSaveTemporaryPrefix = ".tolami-save-";
inline constexpr std::chrono::seconds kStaleSaveAge{60};

// Whether `name` has exactly the form of replace_file's temporary files.
bool is_save_temporary_name(std::string_view name);

// Removes the entry `name` of the open folder when it is a save's temporary file (by name), a
// regular file (not a link) and unchanged for `age`. Returns 0 or errno (nothing is done and 0
// returned for one too young or of another kind).
int remove_stale_save_temporary(int folder_fd, std::string_view name,
                                std::chrono::seconds age = kStaleSaveAge);

// Device and inode: equal for two descriptors of the same file or folder.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  auto operator<=>(const FileIdentity&) const = default;
};

// One entry of a folder: its name and what it is itself (a link is kLink, whatever it leads
// to).
struct DirectoryEntry {
  std::string name;
  EntryType type = EntryType::kOther;
};

// An open folder, read one entry at a time in the order the system lists them; closed when
// dropped.
class DirectoryReader {
 public:
  // Reads the folder `folder` is open on (a descriptor opened for reading), or errno.
  static std::expected<DirectoryReader, int> open(UniqueFd folder);

  // The folder's descriptor, for opening its entries by name.
  int fd() const;

  // The opened folder's identity, or errno.
  std::expected<FileIdentity, int> identity() const;

  // The next entry other than "." and "..", nullopt after the last one, or errno.
  std::expected<std::optional<DirectoryEntry>, int> next();

 private:
  struct Closer {
    void operator()(DIR* directory) const { ::closedir(directory); }
  };
  explicit DirectoryReader(DIR* directory) : directory_(directory) {}

  std::unique_ptr<DIR, Closer> directory_;
};

}  // namespace tolami
