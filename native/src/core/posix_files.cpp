#include "posix_files.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <deque>
#include <utility>
#include <vector>

namespace tolami {
namespace {

// True when `path` may be handed to a system call as it is: not empty, no NUL byte.
bool is_usable_path(std::string_view path) {
  return !path.empty() && path.find('\0') == std::string_view::npos;
}

// The longest chain of links followed in one resolution, as the kernel's own limit.
constexpr int kMaxLinks = 40;

// Flags every descriptor of this file gets: none survives an exec (a browser started later),
// and opening a terminal never makes it the process's controlling one. openat2 refuses any
// flag with O_PATH but these few, and an O_PATH descriptor opens nothing anyway.
int with_always_flags(int flags) {
  return (flags & O_PATH) ? flags | O_CLOEXEC : flags | O_CLOEXEC | O_NOCTTY;
}
constexpr int kAlwaysFlags = O_CLOEXEC | O_NOCTTY;

// The components of a relative path, "" and "." dropped and ".." kept.
std::deque<std::string> components_of(std::string_view path) {
  std::deque<std::string> parts;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view part = path.substr(start, end - start);
    if (!part.empty() && part != ".") parts.emplace_back(part);
    start = end + 1;
  }
  return parts;
}

// The last component of `path` and the path before it: the name an entry has in its folder.
struct NameInFolder {
  std::string folder;
  std::string name;
};
NameInFolder split_last(std::string_view path) {
  while (!path.empty() && path.back() == '/') path.remove_suffix(1);
  const size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return {"", std::string(path)};
  return {std::string(path.substr(0, slash)), std::string(path.substr(slash + 1))};
}

// The text of the link `name` in the folder `folder_fd`, or errno.
std::expected<std::string, int> read_link(int folder_fd, const std::string& name) {
  char buffer[PATH_MAX];
  const ssize_t length = ::readlinkat(folder_fd, name.c_str(), buffer, sizeof buffer);
  if (length < 0) return std::unexpected(errno);
  if (static_cast<size_t>(length) == sizeof buffer) return std::unexpected(ENAMETOOLONG);
  return std::string(buffer, static_cast<size_t>(length));
}

// openat2 confined beneath `folder_fd`, or -1 with errno (ENOSYS where the kernel has none).
// RESOLVE_BENEATH refuses absolute links and ".." above the folder with EXDEV; magic links are
// refused by name too, since the kernel documents that BENEATH alone may one day allow them.
int openat2_beneath(int folder_fd, const char* relative, int flags) {
  open_how how{};
  how.flags = static_cast<std::uint64_t>(flags);
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
  for (int attempt = 0;; ++attempt) {
    const long fd = ::syscall(SYS_openat2, folder_fd, relative, &how, sizeof how);
    if (fd >= 0) return static_cast<int>(fd);
    // EAGAIN: a rename elsewhere raced a ".." step and the kernel could not rule out an
    // escape; it asks to be called again.
    if (errno == EINTR || (errno == EAGAIN && attempt < 16)) continue;
    return -1;
  }
}

// Set once openat2 answered ENOSYS: a kernel before 5.6, or a sandbox whose system-call
// filter hides it. The walk then holds the same rule. Refusing instead would leave every
// project unopenable on such a system while gaining nothing: the walk never follows a link
// the kernel would, it reads each link's text and resolves it against its own descriptors,
// and no command of this program moves a folder, which is the one race (a folder moved out
// from under a ".." step) that openat2 guards against and the walk does not.
std::atomic<bool> g_no_openat2{false};

int write_all(int fd, std::string_view content) {
  while (!content.empty()) {
    const ssize_t written = ::write(fd, content.data(), content.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    content.remove_prefix(static_cast<size_t>(written));
  }
  return 0;
}

// The entry a change acts on: its folder, open beneath the project folder, and its name there.
struct PlacedEntry {
  UniqueFd folder;
  std::string name;
};

// The folder of the last component of `relative`, resolved beneath `folder`, and that name.
// A last component of "." or ".." names a folder, never a file: EISDIR.
std::expected<PlacedEntry, int> place_entry(const UniqueFd& folder, std::string_view relative) {
  if (relative.find('\0') != std::string_view::npos) return std::unexpected(ENOENT);
  NameInFolder split = split_last(relative);
  if (split.name.empty() || split.name == "." || split.name == "..") {
    return std::unexpected(EISDIR);
  }
  auto parent = open_beneath(folder, split.folder, O_PATH | O_DIRECTORY);
  if (!parent) return std::unexpected(parent.error());
  return PlacedEntry{std::move(*parent), std::move(split.name)};
}

// Where a write through `relative` lands: the final target of a chain of links beneath the
// folder, or the entry itself (also when nothing is there). Each link's text is resolved from
// the link's own folder as the kernel would: the folder's path as spelled so far, then the
// text, resolved beneath the project folder again.
std::expected<PlacedEntry, int> place_write_target(const UniqueFd& folder,
                                                   std::string_view relative) {
  std::string spelled(relative);
  for (int links = 0;; ++links) {
    auto placed = place_entry(folder, spelled);
    if (!placed) return placed;
    struct stat info {};
    if (::fstatat(placed->folder.get(), placed->name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno == ENOENT) return placed;
      return std::unexpected(errno);
    }
    if (!S_ISLNK(info.st_mode)) return placed;
    if (links == kMaxLinks) return std::unexpected(ELOOP);
    auto text = read_link(placed->folder.get(), placed->name);
    if (!text) return std::unexpected(text.error());
    if (text->empty()) return std::unexpected(ENOENT);
    if (text->front() == '/') return std::unexpected(EXDEV);
    spelled = join_path(split_last(spelled).folder, *text);
  }
}

// The plain truncate-and-write, for targets that cannot be replaced by a rename. A pipe is
// opened without waiting for a reader (ENXIO when it has none), then written as usual.
int write_in_place(const PlacedEntry& target, std::string_view content) {
  UniqueFd fd(::openat(target.folder.get(), target.name.c_str(),
                       O_WRONLY | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | kAlwaysFlags));
  if (!fd.valid()) return errno;
  const int flags = ::fcntl(fd.get(), F_GETFL);
  if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) return errno;
  if (const int error = write_all(fd.get(), content); error != 0) return error;
  return fd.close();
}

// Reads from `fd` into `bytes` until end of file, sized first by `hint`.
int read_to_end(int fd, std::size_t hint, std::string& bytes) {
  // Read straight into the result, sized by the hint; whatever follows the hinted end
  // (a file that grew, or one that reports no size) is read in 64 KiB steps.
  size_t wanted = hint;
  for (;;) {
    const size_t have = bytes.size();
    int error = 0;
    bool at_end = false;
    bytes.resize_and_overwrite(have + wanted, [&](char* data, size_t capacity) {
      size_t filled = have;
      while (filled < capacity) {
        const ssize_t got = ::read(fd, data + filled, capacity - filled);
        if (got < 0) {
          if (errno == EINTR) continue;
          error = errno;
          break;
        }
        if (got == 0) {
          at_end = true;
          break;
        }
        filled += static_cast<size_t>(got);
      }
      return filled;
    });
    if (error != 0) return error;
    if (at_end) return 0;
    // Filled to the hint: one more byte tells whether the file goes on.
    char probe = 0;
    ssize_t got;
    do {
      got = ::read(fd, &probe, 1);
    } while (got < 0 && errno == EINTR);
    if (got < 0) return errno;
    if (got == 0) return 0;
    bytes.push_back(probe);
    wanted = std::max<size_t>(bytes.size(), 64 * 1024);
  }
}

}  // namespace

std::string describe_os_error(int error_number) {
  char buffer[256];
  // GNU strerror_r may return a static string instead of filling the buffer.
  const char* text = strerror_r(error_number, buffer, sizeof buffer);
  return std::string(text) + " (os error " + std::to_string(error_number) + ")";
}

std::unexpected<std::string> os_failure(std::string_view prefix, int error_number) {
  return std::unexpected(std::string(prefix) + describe_os_error(error_number));
}

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.release();
  }
  return *this;
}

UniqueFd::~UniqueFd() {
  if (fd_ >= 0) ::close(fd_);
}

int UniqueFd::release() { return std::exchange(fd_, -1); }

int UniqueFd::close() {
  const int result = ::close(std::exchange(fd_, -1));
  return result == 0 ? 0 : errno;
}

bool is_directory(const std::string& path) {
  struct stat info {};
  return is_usable_path(path) && ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string join_path(std::string_view base, std::string_view name) {
  std::string joined(base);
  if (!joined.empty() && joined.back() != '/') joined += '/';
  joined += name;
  return joined;
}

std::string parent_path(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  const size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return {};
  std::string_view parent = path.substr(0, slash);
  while (parent.size() > 1 && parent.back() == '/') parent.remove_suffix(1);
  return std::string(parent.empty() ? std::string_view("/") : parent);
}

std::expected<UniqueFd, int> open_folder(const std::string& path) {
  if (!is_usable_path(path)) return std::unexpected(ENOENT);
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | kAlwaysFlags));
  if (!fd.valid()) return std::unexpected(errno);
  return fd;
}

std::expected<UniqueFd, int> open_beneath(const UniqueFd& folder, std::string_view relative,
                                          int flags) {
  if (relative.find('\0') != std::string_view::npos) return std::unexpected(ENOENT);
  if (!g_no_openat2.load(std::memory_order_relaxed)) {
    const std::string path = relative.empty() ? std::string(".") : std::string(relative);
    const int fd = openat2_beneath(folder.get(), path.c_str(), with_always_flags(flags));
    if (fd >= 0) return UniqueFd(fd);
    // Some container filters answer a call they do not know with EPERM instead of ENOSYS. For
    // the flags used here EPERM means little else, so this one call takes the walk, which
    // answers EPERM itself where the file really refuses.
    if (errno != ENOSYS && errno != EPERM) return std::unexpected(errno);
    if (errno == ENOSYS) g_no_openat2.store(true, std::memory_order_relaxed);
  }
  return open_beneath_by_walk(folder, relative, flags);
}

std::expected<UniqueFd, int> open_beneath_by_walk(const UniqueFd& folder, std::string_view relative,
                                                  int flags) {
  if (relative.find('\0') != std::string_view::npos) return std::unexpected(ENOENT);
  if (!relative.empty() && relative.front() == '/') return std::unexpected(EXDEV);
  // The folders entered below `folder`, innermost last: ".." leaves the innermost one, and
  // leaving `folder` itself is the escape that is refused.
  std::vector<UniqueFd> entered;
  const auto current = [&] { return entered.empty() ? folder.get() : entered.back().get(); };
  std::deque<std::string> pending = components_of(relative);
  int links = 0;
  for (;;) {
    if (pending.empty()) {
      // The path ended on a folder ("", "sub/..", a link to a folder's "."): open it again.
      const int fd = ::openat(current(), ".", with_always_flags(flags));
      if (fd < 0) return std::unexpected(errno);
      return UniqueFd(fd);
    }
    const std::string name = std::move(pending.front());
    pending.pop_front();
    const bool last = pending.empty();
    if (name == "..") {
      if (entered.empty()) return std::unexpected(EXDEV);
      entered.pop_back();
      continue;
    }
    struct stat info {};
    if (::fstatat(current(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
      return std::unexpected(errno);
    }
    if (S_ISLNK(info.st_mode) && !(last && (flags & O_NOFOLLOW))) {
      if (++links > kMaxLinks) return std::unexpected(ELOOP);
      auto text = read_link(current(), name);
      if (!text) return std::unexpected(text.error());
      if (text->empty()) return std::unexpected(ENOENT);
      if (text->front() == '/') return std::unexpected(EXDEV);
      std::deque<std::string> inserted = components_of(*text);
      pending.insert(pending.begin(), inserted.begin(), inserted.end());
      continue;
    }
    // O_NOFOLLOW on every step: an entry that became a link since fstatat is refused
    // (ELOOP, or ENOTDIR for a folder step), never followed.
    if (last) {
      const int fd = ::openat(current(), name.c_str(), with_always_flags(flags | O_NOFOLLOW));
      if (fd < 0) return std::unexpected(errno);
      return UniqueFd(fd);
    }
    const int fd = ::openat(current(), name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return std::unexpected(errno);
    entered.emplace_back(fd);
  }
}

std::expected<EntryType, int> entry_type(const UniqueFd& folder, std::string_view relative) {
  auto fd = open_beneath(folder, relative, O_PATH);
  if (!fd) return std::unexpected(fd.error());
  struct stat info {};
  if (::fstat(fd->get(), &info) != 0) return std::unexpected(errno);
  if (S_ISDIR(info.st_mode)) return EntryType::kFolder;
  if (S_ISREG(info.st_mode)) return EntryType::kFile;
  return EntryType::kOther;
}

std::expected<bool, int> entry_exists(const UniqueFd& folder, std::string_view relative) {
  auto placed = place_entry(folder, relative);
  if (!placed) {
    if (placed.error() == ENOENT) return false;
    if (placed.error() == EISDIR) return true;  // "." or "..": a folder is there
    return std::unexpected(placed.error());
  }
  struct stat info {};
  if (::fstatat(placed->folder.get(), placed->name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
    return true;
  }
  if (errno == ENOENT) return false;
  return std::unexpected(errno);
}

std::expected<OpenedFile, int> open_regular_file(const UniqueFd& folder,
                                                 std::string_view relative) {
  // Without O_NONBLOCK, opening a pipe would wait for a writer.
  auto fd = open_beneath(folder, relative, O_RDONLY | O_NONBLOCK);
  if (!fd) return std::unexpected(fd.error());
  struct stat info {};
  if (::fstat(fd->get(), &info) != 0) return std::unexpected(errno);
  if (!S_ISREG(info.st_mode)) return std::unexpected(ENOENT);
  const int flags = ::fcntl(fd->get(), F_GETFL);
  if (flags < 0 || ::fcntl(fd->get(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
    return std::unexpected(errno);
  }
  return OpenedFile{std::move(*fd), static_cast<std::uint64_t>(info.st_size)};
}

std::optional<std::size_t> regular_file_size(const UniqueFd& folder, std::string_view relative) {
  auto fd = open_beneath(folder, relative, O_PATH);
  struct stat info {};
  if (!fd || ::fstat(fd->get(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  return static_cast<std::size_t>(info.st_size);
}

std::expected<std::string, int> read_whole_file(const UniqueFd& folder, std::string_view relative) {
  auto file = open_regular_file(folder, relative);
  if (!file) return std::unexpected(file.error());
  std::string bytes;
  if (const int error = read_to_end(file->fd.get(), static_cast<std::size_t>(file->size), bytes);
      error != 0) {
    return std::unexpected(error);
  }
  return bytes;
}

bool read_file_exactly(const UniqueFd& folder, std::string_view relative, std::span<char> buffer) {
  auto file = open_regular_file(folder, relative);
  if (!file) return false;
  const int fd = file->fd.get();
  std::size_t filled = 0;
  while (filled < buffer.size()) {
    const ssize_t got = ::read(fd, buffer.data() + filled, buffer.size() - filled);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    filled += static_cast<std::size_t>(got);
  }
  // The file must end here: one more byte means it grew since its size was taken.
  char extra;
  ssize_t got;
  do {
    got = ::read(fd, &extra, 1);
  } while (got < 0 && errno == EINTR);
  return got == 0;
}

int create_folder_exclusively(const UniqueFd& folder, std::string_view name) {
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string_view::npos ||
      name.find('\0') != std::string_view::npos) {
    return EINVAL;
  }
  return ::mkdirat(folder.get(), std::string(name).c_str(), 0777) == 0 ? 0 : errno;
}

int create_folders(const UniqueFd& folder, std::string_view relative) {
  if (relative.find('\0') != std::string_view::npos) return ENOENT;
  if (components_of(relative).empty()) return 0;
  const NameInFolder split = split_last(relative);
  auto parent = open_beneath(folder, split.folder, O_PATH | O_DIRECTORY);
  if (!parent && parent.error() == ENOENT) {
    if (const int error = create_folders(folder, split.folder); error != 0) return error;
    parent = open_beneath(folder, split.folder, O_PATH | O_DIRECTORY);
  }
  if (!parent) return parent.error();
  if (::mkdirat(parent->get(), split.name.c_str(), 0777) == 0) return 0;
  const int error = errno;
  // Something is there already: fine when it is a folder beneath (a link to one included).
  auto existing = open_beneath(folder, relative, O_PATH | O_DIRECTORY);
  if (existing) return 0;
  return existing.error() == EXDEV ? EXDEV : error;
}

int replace_file(const UniqueFd& folder, std::string_view relative, std::string_view content) {
  auto placed = place_write_target(folder, relative);
  if (!placed) return placed.error();
  const PlacedEntry& target = *placed;
  const int at = target.folder.get();
  const char* name = target.name.c_str();

  struct stat existing {};
  const bool exists = ::fstatat(at, name, &existing, AT_SYMLINK_NOFOLLOW) == 0;
  if (!exists && errno != ENOENT) return errno;
  if (exists) {
    if (S_ISDIR(existing.st_mode)) return EISDIR;
    // A device or a pipe is written to, not replaced.
    if (!S_ISREG(existing.st_mode)) return write_in_place(target, content);
    // A file the user may not write stays as it is, as a direct write would leave it.
    if (::faccessat(at, name, W_OK, AT_EACCESS) != 0) return errno;
  }

  static std::atomic<unsigned> counter{0};
  std::string temporary;
  int fd_number = -1;
  for (int attempt = 0; attempt < 100 && fd_number < 0; ++attempt) {
    temporary = std::string(kSaveTemporaryPrefix) + std::to_string(::getpid()) + "-" +
                std::to_string(counter.fetch_add(1)) + ".tmp";
    fd_number = ::openat(at, temporary.c_str(),
                         O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | kAlwaysFlags, 0666);
    if (fd_number < 0 && errno != EEXIST) break;
  }
  if (fd_number < 0) {
    const int error = errno;
    // A folder the user may not add to can still hold a file the user may write.
    if (exists && (error == EACCES || error == EPERM)) return write_in_place(target, content);
    return error;
  }
  UniqueFd fd(fd_number);
  const auto fail = [&](int error) {
    ::unlinkat(at, temporary.c_str(), 0);
    return error;
  };

  if (exists) {
    if (existing.st_uid != ::geteuid() || existing.st_gid != ::getegid()) {
      // Only root can give the file back to its owner; anyone else keeps the file as theirs.
      (void)::fchown(fd.get(), existing.st_uid, existing.st_gid);
    }
    if (::fchmod(fd.get(), existing.st_mode & 07777) != 0) return fail(errno);
  }
  if (const int error = write_all(fd.get(), content); error != 0) return fail(error);
  if (::fsync(fd.get()) != 0) return fail(errno);
  if (const int error = fd.close(); error != 0) return fail(error);
  // Within one folder descriptor: if a link took the target's name meanwhile, the rename
  // replaces that link, never what it points to.
  if (::renameat(at, temporary.c_str(), at, name) != 0) return fail(errno);
  return 0;
}

int rename_without_replacing(const UniqueFd& folder, std::string_view source,
                             std::string_view target) {
  auto from = place_entry(folder, source);
  if (!from) return from.error();
  auto to = place_entry(folder, target);
  if (!to) return to.error();
  if (::renameat2(from->folder.get(), from->name.c_str(), to->folder.get(), to->name.c_str(),
                  RENAME_NOREPLACE) == 0) {
    return 0;
  }
  const int error = errno;
  // File systems without exclusive renames: the test and the rename are then two steps.
  if (error == EINVAL || error == ENOSYS) {
    struct stat info {};
    if (::fstatat(to->folder.get(), to->name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
      return EEXIST;
    }
    if (errno != ENOENT) return errno;
    return ::renameat(from->folder.get(), from->name.c_str(), to->folder.get(), to->name.c_str()) ==
                   0
               ? 0
               : errno;
  }
  return error;
}

int remove_file(const UniqueFd& folder, std::string_view relative) {
  auto placed = place_entry(folder, relative);
  if (!placed) return placed.error();
  return ::unlinkat(placed->folder.get(), placed->name.c_str(), 0) == 0 ? 0 : errno;
}

bool is_save_temporary_name(std::string_view name) {
  if (!name.starts_with(kSaveTemporaryPrefix) || !name.ends_with(".tmp")) return false;
  name.remove_prefix(kSaveTemporaryPrefix.size());
  name.remove_suffix(4);
  // <pid>-<counter>: two runs of digits.
  const size_t dash = name.find('-');
  if (dash == std::string_view::npos) return false;
  const auto digits = [](std::string_view text) {
    return !text.empty() && text.size() <= 20 &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  return digits(name.substr(0, dash)) && digits(name.substr(dash + 1));
}

int remove_stale_save_temporary(int folder_fd, std::string_view name, std::chrono::seconds age) {
  if (!is_save_temporary_name(name)) return 0;
  const std::string entry(name);
  struct stat info {};
  if (::fstatat(folder_fd, entry.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
    return errno == ENOENT ? 0 : errno;
  }
  if (!S_ISREG(info.st_mode)) return 0;
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  // A save in progress moves the time of its last write with every write.
  if (now.tv_sec - info.st_mtim.tv_sec < age.count()) return 0;
  if (::unlinkat(folder_fd, entry.c_str(), 0) != 0 && errno != ENOENT) return errno;
  return 0;
}

std::expected<DirectoryReader, int> DirectoryReader::open(UniqueFd folder) {
  if (!folder.valid()) return std::unexpected(EBADF);
  DIR* directory = ::fdopendir(folder.get());
  if (directory == nullptr) return std::unexpected(errno);
  folder.release();  // the DIR owns the descriptor now
  return DirectoryReader(directory);
}

int DirectoryReader::fd() const { return ::dirfd(directory_.get()); }

std::expected<FileIdentity, int> DirectoryReader::identity() const {
  struct stat opened {};
  if (::fstat(fd(), &opened) != 0) return std::unexpected(errno);
  return FileIdentity{opened.st_dev, opened.st_ino};
}

std::expected<std::optional<DirectoryEntry>, int> DirectoryReader::next() {
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(directory_.get());
    if (entry == nullptr) {
      if (errno != 0) return std::unexpected(errno);
      return std::nullopt;
    }
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    DirectoryEntry found{std::string(name), EntryType::kOther};
    unsigned char type = entry->d_type;
    if (type == DT_UNKNOWN) {
      // Some file systems leave the type out: the entry itself is asked, not followed.
      struct stat info {};
      if (::fstatat(fd(), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0) {
        type = S_ISDIR(info.st_mode)   ? DT_DIR
               : S_ISREG(info.st_mode) ? DT_REG
               : S_ISLNK(info.st_mode) ? DT_LNK
                                       : DT_UNKNOWN;
      }
    }
    if (type == DT_DIR) found.type = EntryType::kFolder;
    if (type == DT_REG) found.type = EntryType::kFile;
    if (type == DT_LNK) found.type = EntryType::kLink;
    return found;
  }
}

}  // namespace tolami
