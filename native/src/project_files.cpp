#include "project_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <memory>
#include <string_view>
#include <utility>

#include "path_rules.h"

namespace tolami {
namespace {

constexpr const char* kFolderNotFound = "프로젝트 폴더를 찾을 수 없습니다.";

// Closes a descriptor on every way out of a scope.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  // Closes now so that the caller sees a failed close (a late write error on some systems).
  int close() {
    const int result = ::close(fd_);
    fd_ = -1;
    return result == 0 ? 0 : errno;
  }

 private:
  int fd_;
};

struct DirectoryCloser {
  void operator()(DIR* directory) const { ::closedir(directory); }
};

std::unexpected<std::string> os_failure(const char* prefix, int error_number) {
  return std::unexpected(std::string(prefix) + describe_os_error(error_number));
}

bool is_directory(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool is_regular_file(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// `base` with `name` appended as one more component, the way a path library joins them.
std::string join_path(std::string_view base, std::string_view name) {
  std::string joined(base);
  if (!joined.empty() && joined.back() != '/') joined += '/';
  joined += name;
  return joined;
}

// The path without its last component ("" when nothing is left, "/" for the root).
std::string parent_path(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  const size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return {};
  std::string_view parent = path.substr(0, slash);
  while (parent.size() > 1 && parent.back() == '/') parent.remove_suffix(1);
  return std::string(parent.empty() ? std::string_view("/") : parent);
}

// Reads the whole file into `bytes` without an intermediate buffer. Returns 0 or errno.
int read_whole_file(const char* path, std::string& bytes) {
  FileDescriptor fd(::open(path, O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return errno;
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) return errno;
  // The size is a hint: the file may change while it is read, so read until end of file.
  size_t wanted = S_ISREG(info.st_mode) ? static_cast<size_t>(info.st_size) : 0;
  bytes.clear();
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
    if (error != 0) return error;
    if (at_end) return 0;
    char probe = 0;
    ssize_t got;
    do {
      got = ::read(fd.get(), &probe, 1);
    } while (got < 0 && errno == EINTR);
    if (got < 0) return errno;
    if (got == 0) return 0;
    bytes.push_back(probe);
    wanted = std::max<size_t>(bytes.size(), 64 * 1024);
  }
}

// Creates `path` and every missing folder above it; an existing folder is fine.
// Returns 0 or errno.
int create_folders(const std::string& path) {
  if (path.empty()) return 0;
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

// Where a write through `path` lands: the final target of a chain of symbolic links, or
// `path` itself. Returns 0 or errno.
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
  FileDescriptor fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (fd.get() < 0) return errno;
  if (const int error = write_all(fd.get(), content); error != 0) return error;
  return fd.close();
}

// Writes `content` to a new hidden file beside the target and renames it over the target,
// so that the old content survives any failure. Returns 0 or errno.
int replace_file(const std::string& path, std::string_view content) {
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
  FileDescriptor fd(fd_number);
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

// Writes the JSON text of the listing into a buffer sized for the worst case, so that the
// hot loop never checks for room. Each byte becomes its decimal text and a comma, copied
// from a table as one 4-byte store.
struct DecimalTable {
  char text[256][4];
  unsigned char length[256];
};

constexpr DecimalTable make_decimal_table() {
  DecimalTable table{};
  for (int value = 0; value < 256; ++value) {
    int n = 0;
    if (value >= 100) table.text[value][n++] = static_cast<char>('0' + value / 100);
    if (value >= 10) table.text[value][n++] = static_cast<char>('0' + value / 10 % 10);
    table.text[value][n++] = static_cast<char>('0' + value % 10);
    table.text[value][n++] = ',';
    table.length[value] = static_cast<unsigned char>(n);
  }
  return table;
}

constexpr DecimalTable kDecimals = make_decimal_table();

char* append(char* out, std::string_view text) {
  std::memcpy(out, text.data(), text.size());
  return out + text.size();
}

// At most 6 output bytes per input byte ("\u001f").
char* append_json_string(char* out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  *out++ = '"';
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c >= 0x20 && c != '"' && c != '\\') {
      *out++ = ch;
      continue;
    }
    *out++ = '\\';
    switch (c) {
      case '"':
        *out++ = '"';
        break;
      case '\\':
        *out++ = '\\';
        break;
      case '\b':
        *out++ = 'b';
        break;
      case '\f':
        *out++ = 'f';
        break;
      case '\n':
        *out++ = 'n';
        break;
      case '\r':
        *out++ = 'r';
        break;
      case '\t':
        *out++ = 't';
        break;
      default:
        out = append(out, "u00");
        *out++ = kHex[c >> 4];
        *out++ = kHex[c & 0xF];
    }
  }
  *out++ = '"';
  return out;
}

char* append_decimal_bytes(char* out, std::string_view bytes) {
  *out++ = '[';
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  const size_t size = bytes.size();
  for (size_t i = 0; i < size; ++i) {
    std::memcpy(out, kDecimals.text[data[i]], 4);
    out += kDecimals.length[data[i]];
  }
  if (size == 0) {
    *out++ = ']';
  } else {
    out[-1] = ']';  // in place of the last comma
  }
  return out;
}

// Writing a fresh buffer of a few hundred megabytes costs more in page faults than in the
// writing itself; huge pages make the faults 512 times fewer. Only advice: failure is fine.
void advise_huge_pages(char* begin, size_t size) {
  constexpr uintptr_t kHugePage = uintptr_t{2} << 20;
  if (size < 4 * kHugePage) return;
  const uintptr_t start = (reinterpret_cast<uintptr_t>(begin) + kHugePage - 1) & ~(kHugePage - 1);
  const uintptr_t end = (reinterpret_cast<uintptr_t>(begin) + size) & ~(kHugePage - 1);
  if (end > start) ::madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
}

constexpr std::string_view kPathKey = "{\"path\":";
constexpr std::string_view kBytesKey = ",\"bytes\":";

}  // namespace

namespace {

// Device and inode of a folder on the current descent.
using FolderId = std::pair<dev_t, ino_t>;

Status walk_folder(const std::string& root, const std::string& folder,
                   std::vector<ProjectFile>& files, std::vector<FolderId>& descent) {
  constexpr const char* kFolderUnreadable = "폴더를 읽을 수 없습니다: ";
  std::unique_ptr<DIR, DirectoryCloser> directory(::opendir(folder.c_str()));
  if (!directory) return os_failure(kFolderUnreadable, errno);
  // A link back to a folder of the descent would repeat the same files under ever longer
  // paths until the system refuses the path; end the listing as that refusal would.
  struct stat opened {};
  if (::fstat(::dirfd(directory.get()), &opened) != 0) return os_failure(kFolderUnreadable, errno);
  const FolderId id{opened.st_dev, opened.st_ino};
  if (std::find(descent.begin(), descent.end(), id) != descent.end()) {
    return os_failure(kFolderUnreadable, ELOOP);
  }
  descent.push_back(id);
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(directory.get());
    if (entry == nullptr) {
      if (errno != 0) return os_failure("파일 정보를 읽을 수 없습니다: ", errno);
      break;
    }
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    const std::string entry_path = join_path(folder, name);

    // The entry's type as seen through links; d_type saves a stat for plain entries.
    bool folder_entry = entry->d_type == DT_DIR;
    bool file_entry = entry->d_type == DT_REG;
    if (!folder_entry && !file_entry) {
      struct stat info {};
      if (::stat(entry_path.c_str(), &info) == 0) {
        folder_entry = S_ISDIR(info.st_mode);
        file_entry = S_ISREG(info.st_mode);
      }
    }

    if (folder_entry) {
      // Blocked folders are never entered, so nothing below them is read.
      if (is_blocked_name(name)) continue;
      Status walked = walk_folder(root, entry_path, files, descent);
      if (!walked) return walked;
    } else if (file_entry) {
      // entry_path is root joined with plain names, so what follows root is the relative path.
      std::string_view relative = std::string_view(entry_path).substr(root.size());
      while (!relative.empty() && relative.front() == '/') relative.remove_prefix(1);
      std::string path = utf8_lossy(relative);
      std::replace(path.begin(), path.end(), '\\', '/');
      if (is_blocked_project_path(path) || !is_allowed_editable_file(path)) continue;
      ProjectFile& file = files.emplace_back();
      file.path = std::move(path);
      if (const int error = read_whole_file(entry_path.c_str(), file.bytes); error != 0) {
        files.pop_back();
        return os_failure("파일을 읽을 수 없습니다: ", error);
      }
    }
    // Anything else (a dangling link, a socket, a device) is not a project file.
  }
  descent.pop_back();
  return {};
}

}  // namespace

Status collect_project_files(const std::string& root, const std::string& folder,
                             std::vector<ProjectFile>& files) {
  std::vector<FolderId> descent;
  return walk_folder(root, folder, files, descent);
}

std::expected<std::vector<ProjectFile>, std::string> list_project_files(
    const std::string& folder_path) {
  if (folder_path.empty() || !is_directory(folder_path)) {
    return std::unexpected(kFolderNotFound);
  }
  std::vector<ProjectFile> files;
  if (Status walked = collect_project_files(folder_path, folder_path, files); !walked) {
    return std::unexpected(std::move(walked.error()));
  }
  // std::string compares as unsigned bytes, which is the order the page expects.
  std::stable_sort(files.begin(), files.end(),
                   [](const ProjectFile& a, const ProjectFile& b) { return a.path < b.path; });
  return files;
}

std::string project_files_to_json(const std::vector<ProjectFile>& files) {
  size_t bound = 2;
  for (const ProjectFile& file : files) {
    bound += 1 + kPathKey.size() + 2 + 6 * file.path.size() + kBytesKey.size() + 2 +
             4 * file.bytes.size() + 1;
  }
  std::string json;
  // Only the pages actually written are touched, so the slack of the bound costs no memory.
  json.resize_and_overwrite(bound, [&](char* begin, size_t) {
    advise_huge_pages(begin, bound);
    char* out = begin;
    *out++ = '[';
    for (size_t i = 0; i < files.size(); ++i) {
      if (i != 0) *out++ = ',';
      out = append(out, kPathKey);
      out = append_json_string(out, files[i].path);
      out = append(out, kBytesKey);
      out = append_decimal_bytes(out, files[i].bytes);
      *out++ = '}';
    }
    *out++ = ']';
    return static_cast<size_t>(out - begin);
  });
  return json;
}

Status write_project_file(const std::string& folder_path, const std::string& file_path,
                          const std::string& content) {
  auto target = safe_project_path(folder_path, file_path);
  if (!target) return std::unexpected(std::move(target.error()));
  if (const int error = create_folders(parent_path(*target)); error != 0) {
    return os_failure("폴더를 만들 수 없습니다: ", error);
  }
  if (const int error = replace_file(*target, content); error != 0) {
    return os_failure("파일을 저장할 수 없습니다: ", error);
  }
  return {};
}

Status rename_project_file(const std::string& folder_path, const std::string& old_file_path,
                           const std::string& new_file_path) {
  auto source = safe_project_path(folder_path, old_file_path);
  if (!source) return std::unexpected(std::move(source.error()));
  auto target = safe_project_path(folder_path, new_file_path);
  if (!target) return std::unexpected(std::move(target.error()));
  if (!is_regular_file(*source)) return std::unexpected("이름을 바꿀 파일을 찾을 수 없습니다.");
  constexpr const char* kTaken = "이미 같은 이름의 파일이 있습니다.";
  struct stat info {};
  if (::stat(target->c_str(), &info) == 0) return std::unexpected(kTaken);
  if (const int error = create_folders(parent_path(*target)); error != 0) {
    return os_failure("폴더를 만들 수 없습니다: ", error);
  }
  // Refuse to replace a file that appeared after the test above; only a dangling link,
  // which the test does not count, is replaced as a plain rename would.
  if (::renameat2(AT_FDCWD, source->c_str(), AT_FDCWD, target->c_str(), RENAME_NOREPLACE) == 0) {
    return {};
  }
  int error = errno;
  if (error == EEXIST) {
    if (::stat(target->c_str(), &info) == 0 || errno != ENOENT) return std::unexpected(kTaken);
    error = ::rename(source->c_str(), target->c_str()) == 0 ? 0 : errno;
  } else if (error == EINVAL || error == ENOSYS) {
    // File systems without exclusive renames.
    error = ::rename(source->c_str(), target->c_str()) == 0 ? 0 : errno;
  }
  if (error != 0) return os_failure("파일 이름을 바꿀 수 없습니다: ", error);
  return {};
}

Status delete_project_file(const std::string& folder_path, const std::string& file_path) {
  auto target = safe_project_path(folder_path, file_path);
  if (!target) return std::unexpected(std::move(target.error()));
  if (!is_regular_file(*target)) return std::unexpected("삭제할 파일을 찾을 수 없습니다.");
  if (::unlink(target->c_str()) != 0) return os_failure("파일을 삭제할 수 없습니다: ", errno);
  return {};
}

}  // namespace tolami
