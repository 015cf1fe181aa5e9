#include "posix_files.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <utility>

namespace tolami {
namespace {

// True when `path` may be handed to a system call as it is: not empty, no NUL byte.
bool is_usable_path(std::string_view path) {
  return !path.empty() && path.find('\0') == std::string_view::npos;
}

// Where a write through `path` lands: the final target of a chain of symbolic links, or
// `path` itself (also when nothing is there). Returns 0 or errno.
int resolve_write_target(const std::string& path, std::string& target) {
  target = path;
  for (int hops = 0;; ++hops) {
    struct stat info {};
    if (::lstat(target.c_str(), &info) != 0) return errno == ENOENT ? 0 : errno;
    if (!S_ISLNK(info.st_mode)) return 0;
    if (hops == 40) return ELOOP;
    char buffer[PATH_MAX];
    const ssize_t length = ::readlink(target.c_str(), buffer, sizeof buffer);
    if (length < 0) return errno;
    if (static_cast<size_t>(length) == sizeof buffer) return ENAMETOOLONG;
    const std::string_view link(buffer, static_cast<size_t>(length));
    if (!link.empty() && link.front() == '/') {
      target = std::string(link);
    } else {
      const std::string parent = parent_path(target);
      target = parent.empty() ? std::string(link) : join_path(parent, link);
    }
  }
}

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

// The plain truncate-and-write, for targets that cannot be replaced by a rename.
int write_in_place(const std::string& path, std::string_view content) {
  UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (!fd.valid()) return errno;
  if (const int error = write_all(fd.get(), content); error != 0) return error;
  return fd.close();
}

int plain_rename(const std::string& source, const std::string& target) {
  return ::rename(source.c_str(), target.c_str()) == 0 ? 0 : errno;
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

bool is_regular_file(const std::string& path) {
  struct stat info {};
  return is_usable_path(path) && ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool path_exists(const std::string& path) {
  struct stat info {};
  return is_usable_path(path) && ::stat(path.c_str(), &info) == 0;
}

std::optional<std::size_t> regular_file_size(const std::string& path) {
  struct stat info {};
  if (!is_usable_path(path) || ::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
    return std::nullopt;
  }
  return static_cast<std::size_t>(info.st_size);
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

std::expected<std::string, int> read_whole_file(const std::string& path) {
  if (!is_usable_path(path)) return std::unexpected(ENOENT);
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) return std::unexpected(errno);
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) return std::unexpected(errno);
  // Read straight into the result, sized by the hint; whatever follows the hinted end
  // (a file that grew, or one that reports no size) is read in 64 KiB steps.
  size_t wanted = S_ISREG(info.st_mode) ? static_cast<size_t>(info.st_size) : 0;
  std::string bytes;
  for (;;) {
    const size_t have = bytes.size();
    int error = 0;
    bool at_end = false;
    bytes.resize_and_overwrite(have + wanted, [&](char* data, size_t capacity) {
      size_t filled = have;
      while (filled < capacity) {
        const ssize_t got = ::read(fd.get(), data + filled, capacity - filled);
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
    if (error != 0) return std::unexpected(error);
    if (at_end) return bytes;
    // Filled to the hint: one more byte tells whether the file goes on.
    char probe = 0;
    ssize_t got;
    do {
      got = ::read(fd.get(), &probe, 1);
    } while (got < 0 && errno == EINTR);
    if (got < 0) return std::unexpected(errno);
    if (got == 0) return bytes;
    bytes.push_back(probe);
    wanted = std::max<size_t>(bytes.size(), 64 * 1024);
  }
}

bool read_file_exactly(const std::string& path, std::span<char> buffer) {
  if (!is_usable_path(path)) return false;
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) return false;
  std::size_t filled = 0;
  while (filled < buffer.size()) {
    const ssize_t got = ::read(fd.get(), buffer.data() + filled, buffer.size() - filled);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    filled += static_cast<std::size_t>(got);
  }
  // The file must end here: one more byte means it grew since its size was taken.
  char extra;
  ssize_t got;
  do {
    got = ::read(fd.get(), &extra, 1);
  } while (got < 0 && errno == EINTR);
  return got == 0;
}

int create_folders(const std::string& path) {
  if (path.empty()) return 0;
  if (!is_usable_path(path)) return ENOENT;
  if (::mkdir(path.c_str(), 0777) == 0) return 0;
  int error = errno;
  if (error == ENOENT) {
    const std::string parent = parent_path(path);
    if (!parent.empty() && parent != path) {
      if (const int parent_error = create_folders(parent); parent_error != 0) return parent_error;
      if (::mkdir(path.c_str(), 0777) == 0) return 0;
      error = errno;
    }
  }
  return is_directory(path) ? 0 : error;
}

int replace_file(const std::string& path, std::string_view content) {
  if (!is_usable_path(path)) return ENOENT;
  std::string target;
  if (const int error = resolve_write_target(path, target); error != 0) return error;

  struct stat existing {};
  bool exists = ::stat(target.c_str(), &existing) == 0;
  if (!exists && errno != ENOENT) return errno;
  if (exists) {
    if (S_ISDIR(existing.st_mode)) return EISDIR;
    // A device or a pipe is written to, not replaced.
    if (!S_ISREG(existing.st_mode)) return write_in_place(target, content);
    // A file the user may not write stays as it is, as a direct write would leave it.
    if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) return errno;
  }

  static std::atomic<unsigned> counter{0};
  const std::string folder = parent_path(target);
  std::string temporary;
  int fd_number = -1;
  for (int attempt = 0; attempt < 100 && fd_number < 0; ++attempt) {
    temporary = join_path(folder, ".tolami-save-" + std::to_string(::getpid()) + "-" +
                                      std::to_string(counter.fetch_add(1)) + ".tmp");
    fd_number = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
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
    ::unlink(temporary.c_str());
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
  if (::rename(temporary.c_str(), target.c_str()) != 0) return fail(errno);
  return 0;
}

int rename_without_replacing(const std::string& source, const std::string& target) {
  if (!is_usable_path(source) || !is_usable_path(target)) return ENOENT;
  if (::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
    return 0;
  }
  const int error = errno;
  if (error == EEXIST) {
    // Only a dangling link, which names no file, is replaced as a plain rename would.
    struct stat info {};
    if (::stat(target.c_str(), &info) == 0 || errno != ENOENT) return EEXIST;
    return plain_rename(source, target);
  }
  // File systems without exclusive renames.
  if (error == EINVAL || error == ENOSYS) return plain_rename(source, target);
  return error;
}

int remove_file(const std::string& path) {
  if (!is_usable_path(path)) return ENOENT;
  return ::unlink(path.c_str()) == 0 ? 0 : errno;
}

std::expected<DirectoryReader, int> DirectoryReader::open(const std::string& path) {
  if (!is_usable_path(path)) return std::unexpected(ENOENT);
  DIR* directory = ::opendir(path.c_str());
  if (directory == nullptr) return std::unexpected(errno);
  return DirectoryReader(path, directory);
}

std::expected<FileIdentity, int> DirectoryReader::identity() const {
  struct stat opened {};
  if (::fstat(::dirfd(directory_.get()), &opened) != 0) return std::unexpected(errno);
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
    DirectoryEntry found{std::string(name), join_path(path_, name), EntryType::kOther};
    // d_type saves a stat for plain entries; anything else is looked at through links.
    if (entry->d_type == DT_DIR) {
      found.type = EntryType::kFolder;
    } else if (entry->d_type == DT_REG) {
      found.type = EntryType::kFile;
    } else {
      struct stat info {};
      if (::stat(found.path.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode)) found.type = EntryType::kFolder;
        if (S_ISREG(info.st_mode)) found.type = EntryType::kFile;
      }
    }
    return found;
  }
}

}  // namespace tolami
