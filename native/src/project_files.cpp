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
#include <functional>
#include <memory>
#include <string_view>
#include <utility>

#include "messages.h"
#include "path_rules.h"
#include "utf8.h"

namespace tolami {
namespace {

struct DirectoryCloser {
  void operator()(DIR* directory) const { ::closedir(directory); }
};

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
  UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (!fd.valid()) return errno;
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

// Called for every allowed, unblocked file with its listed path and its path on disk; a
// failure ends the walk.
using FileVisitor = std::function<Status(std::string path, const std::string& entry_path)>;

Status walk_folder(const std::string& root, const std::string& folder, const FileVisitor& visit,
                   std::vector<FolderId>& descent) {
  std::unique_ptr<DIR, DirectoryCloser> directory(::opendir(folder.c_str()));
  if (!directory) return os_failure(messages::kFolderUnreadable, errno);
  // A link back to a folder of the descent would repeat the same files under ever longer
  // paths until the system refuses the path; end the listing as that refusal would.
  struct stat opened {};
  if (::fstat(::dirfd(directory.get()), &opened) != 0)
    return os_failure(messages::kFolderUnreadable, errno);
  const FolderId id{opened.st_dev, opened.st_ino};
  if (std::find(descent.begin(), descent.end(), id) != descent.end()) {
    return os_failure(messages::kFolderUnreadable, ELOOP);
  }
  descent.push_back(id);
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(directory.get());
    if (entry == nullptr) {
      if (errno != 0) return os_failure(messages::kEntryUnreadable, errno);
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
      Status walked = walk_folder(root, entry_path, visit, descent);
      if (!walked) return walked;
    } else if (file_entry) {
      // entry_path is root joined with plain names, so what follows root is the relative path.
      std::string_view relative = std::string_view(entry_path).substr(root.size());
      while (!relative.empty() && relative.front() == '/') relative.remove_prefix(1);
      std::string path = utf8_lossy(relative);
      std::replace(path.begin(), path.end(), '\\', '/');
      if (is_blocked_project_path(path) || !is_allowed_editable_file(path)) continue;
      Status visited = visit(std::move(path), entry_path);
      if (!visited) return visited;
    }
    // Anything else (a dangling link, a socket, a device) is not a project file.
  }
  descent.pop_back();
  return {};
}

// std::string compares as unsigned bytes, which is the order the page expects.
template <typename File>
void sort_by_path(std::vector<File>& files) {
  std::stable_sort(files.begin(), files.end(),
                   [](const File& a, const File& b) { return a.path < b.path; });
}

}  // namespace

Status collect_project_files(const std::string& root, const std::string& folder,
                             std::vector<ProjectFile>& files) {
  std::vector<FolderId> descent;
  return walk_folder(
      root, folder,
      [&files](std::string path, const std::string& entry_path) -> Status {
        auto bytes = read_whole_file(entry_path);
        if (!bytes) return os_failure(messages::kFileUnreadable, bytes.error());
        files.push_back({std::move(path), std::move(*bytes)});
        return {};
      },
      descent);
}

std::expected<std::vector<ProjectFile>, std::string> list_project_files(
    const std::string& folder_path) {
  if (!is_directory(folder_path)) {
    return std::unexpected(std::string(messages::kFolderNotFound));
  }
  std::vector<ProjectFile> files;
  if (Status walked = collect_project_files(folder_path, folder_path, files); !walked) {
    return std::unexpected(std::move(walked.error()));
  }
  sort_by_path(files);
  return files;
}

std::expected<std::vector<FoundFile>, std::string> find_project_files(
    const std::string& folder_path) {
  if (!is_directory(folder_path)) {
    return std::unexpected(std::string(messages::kFolderNotFound));
  }
  std::vector<FoundFile> files;
  std::vector<FolderId> descent;
  Status walked = walk_folder(
      folder_path, folder_path,
      [&files](std::string path, const std::string& entry_path) -> Status {
        files.push_back({std::move(path), entry_path});
        return {};
      },
      descent);
  if (!walked) return std::unexpected(std::move(walked.error()));
  sort_by_path(files);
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
    return os_failure(messages::kFolderNotCreated, error);
  }
  if (const int error = replace_file(*target, content); error != 0) {
    return os_failure(messages::kFileNotSaved, error);
  }
  return {};
}

Status rename_project_file(const std::string& folder_path, const std::string& old_file_path,
                           const std::string& new_file_path) {
  auto source = safe_project_path(folder_path, old_file_path);
  if (!source) return std::unexpected(std::move(source.error()));
  auto target = safe_project_path(folder_path, new_file_path);
  if (!target) return std::unexpected(std::move(target.error()));
  if (!is_regular_file(*source)) {
    return std::unexpected(std::string(messages::kRenameSourceMissing));
  }
  const auto taken = std::unexpected(std::string(messages::kNameTaken));
  struct stat info {};
  if (::stat(target->c_str(), &info) == 0) return taken;
  if (const int error = create_folders(parent_path(*target)); error != 0) {
    return os_failure(messages::kFolderNotCreated, error);
  }
  // Refuse to replace a file that appeared after the test above; only a dangling link,
  // which the test does not count, is replaced as a plain rename would.
  if (::renameat2(AT_FDCWD, source->c_str(), AT_FDCWD, target->c_str(), RENAME_NOREPLACE) == 0) {
    return {};
  }
  int error = errno;
  if (error == EEXIST) {
    if (::stat(target->c_str(), &info) == 0 || errno != ENOENT) return taken;
    error = ::rename(source->c_str(), target->c_str()) == 0 ? 0 : errno;
  } else if (error == EINVAL || error == ENOSYS) {
    // File systems without exclusive renames.
    error = ::rename(source->c_str(), target->c_str()) == 0 ? 0 : errno;
  }
  if (error != 0) return os_failure(messages::kFileNotRenamed, error);
  return {};
}

Status delete_project_file(const std::string& folder_path, const std::string& file_path) {
  auto target = safe_project_path(folder_path, file_path);
  if (!target) return std::unexpected(std::move(target.error()));
  if (!is_regular_file(*target)) {
    return std::unexpected(std::string(messages::kDeleteTargetMissing));
  }
  if (::unlink(target->c_str()) != 0) return os_failure(messages::kFileNotDeleted, errno);
  return {};
}

std::expected<bool, std::string> project_file_exists(const std::string& folder_path,
                                                     const std::string& file_path) {
  auto target = safe_project_path(folder_path, file_path);
  if (!target) return std::unexpected(std::move(target.error()));
  return is_regular_file(*target);
}

}  // namespace tolami
