#include "project_files.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <map>
#include <string_view>
#include <utility>

#include "bridge_contract.h"
#include "messages.h"
#include "path_rules.h"
#include "utf8.h"

namespace tolami {
namespace {

// Called for every allowed, unblocked file with its listed path and its own path below the
// project folder; a failure ends the walk.
using FileVisitor = std::function<Status(std::string path, const std::string& source)>;

// A path that a link leads out of the folder gets the path rules' own refusal.
std::unexpected<std::string> outside_project() {
  return std::unexpected(std::string(messages::kOutsideProject));
}

// The refusal for EXDEV (only the resolution beneath the folder gives it here: a change
// never leaves the one folder it acts in), else `prefix` followed by the system's text.
std::unexpected<std::string> failure(std::string_view prefix, int error) {
  return error == EXDEV ? outside_project() : os_failure(prefix, error);
}

// How often one folder may be walked through links to it (its own place always counts). Links of a
// hostile project to one folder from many places would otherwise multiply the listing with
// every level (ten links to a folder holding ten links to the next...); a pupil's own few
// links to a folder stay far below this.
constexpr int kWalksPerFolder = 16;

// What the walk knows of the project: its folder's descriptor, the folders being walked (the
// descent) and how often each folder has been entered, by identity.
struct Walk {
  const UniqueFd& root;
  const FileVisitor& visit;
  std::vector<FileIdentity> descent;
  std::map<FileIdentity, int> entered;
};

// Visits the allowed files of the folder open on `folder`, whose path below the project
// folder is `below` ("" for the project folder itself), in the order the system lists them.
Status walk_folder(Walk& walk, UniqueFd folder, const std::string& below) {
  auto directory = DirectoryReader::open(std::move(folder));
  if (!directory) return os_failure(messages::kFolderUnreadable, directory.error());
  const auto id = directory->identity();
  if (!id) return os_failure(messages::kFolderUnreadable, id.error());
  walk.descent.push_back(*id);
  for (;;) {
    auto next = directory->next();
    if (!next) return os_failure(messages::kEntryUnreadable, next.error());
    if (!*next) break;
    const DirectoryEntry& entry = **next;
    // A save that was killed left its temporary file: hidden, so never listed, and removed
    // once it is old enough that no save can still be writing it.
    if (is_save_temporary_name(entry.name)) {
      (void)remove_stale_save_temporary(directory->fd(), entry.name);
      continue;
    }
    const std::string source = join_path(below, entry.name);
    EntryType type = entry.type;
    if (type == EntryType::kLink) {
      // Followed only beneath the project folder: a link that leads out of it, one whose
      // target is missing and a chain that never ends all name no project file.
      auto target = entry_type(walk.root, source);
      if (!target) continue;
      type = *target;
    }

    if (type == EntryType::kFolder) {
      // Blocked folders are never entered, so nothing below them is read.
      if (is_blocked_name(entry.name)) continue;
      auto opened = entry.type == EntryType::kLink
                        ? open_beneath(walk.root, source, O_RDONLY | O_DIRECTORY)
                        : open_beneath(walk.root, source, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
      if (!opened) return os_failure(messages::kFolderUnreadable, opened.error());
      // A link back to a folder of the descent would repeat the same files under ever
      // longer paths: the folder has been walked once, where it stands.
      struct stat info {};
      if (::fstat(opened->get(), &info) != 0) {
        return os_failure(messages::kFolderUnreadable, errno);
      }
      const FileIdentity identity{info.st_dev, info.st_ino};
      if (std::find(walk.descent.begin(), walk.descent.end(), identity) != walk.descent.end() ||
          (entry.type == EntryType::kLink && ++walk.entered[identity] > kWalksPerFolder)) {
        continue;
      }
      Status walked = walk_folder(walk, std::move(*opened), source);
      if (!walked) return walked;
    } else if (type == EntryType::kFile) {
      std::string path = utf8_lossy(source);
      std::replace(path.begin(), path.end(), '\\', '/');
      if (is_blocked_project_path(path) || !is_allowed_editable_file(path)) continue;
      Status visited = walk.visit(std::move(path), source);
      if (!visited) return visited;
    }
    // Anything else (a socket, a device, a pipe) is not a project file.
  }
  walk.descent.pop_back();
  return {};
}

// Opens the project folder and walks it.
Status walk_project_folder(const UniqueFd& root, const FileVisitor& visit) {
  auto opened = open_beneath(root, "", O_RDONLY | O_DIRECTORY);
  if (!opened) return os_failure(messages::kFolderUnreadable, opened.error());
  Walk walk{root, visit, {}, {}};
  return walk_folder(walk, std::move(*opened), "");
}

// The project folder itself, or the missing-folder message.
std::expected<UniqueFd, std::string> open_project_folder(const std::string& folder_path) {
  auto root = open_folder(folder_path);
  if (!root) return std::unexpected(std::string(messages::kFolderNotFound));
  return std::move(*root);
}

// std::string compares as unsigned bytes, which is the order the page expects.
template <typename File>
void sort_by_path(std::vector<File>& files) {
  std::stable_sort(files.begin(), files.end(),
                   [](const File& a, const File& b) { return a.path < b.path; });
}

}  // namespace

std::expected<std::vector<ProjectFile>, std::string> list_project_files(
    const std::string& folder_path) {
  auto root = open_project_folder(folder_path);
  if (!root) return std::unexpected(std::move(root.error()));
  std::vector<ProjectFile> files;
  Status walked =
      walk_project_folder(*root, [&](std::string path, const std::string& source) -> Status {
        auto bytes = read_whole_file(*root, source);
        if (!bytes) return os_failure(messages::kFileUnreadable, bytes.error());
        files.push_back({std::move(path), std::move(*bytes)});
        return {};
      });
  if (!walked) return std::unexpected(std::move(walked.error()));
  sort_by_path(files);
  return files;
}

std::expected<std::vector<FoundFile>, std::string> find_project_files(
    const std::string& folder_path) {
  auto root = open_project_folder(folder_path);
  if (!root) return std::unexpected(std::move(root.error()));
  std::vector<FoundFile> files;
  Status walked =
      walk_project_folder(*root, [&files](std::string path, const std::string& source) -> Status {
        files.push_back({std::move(path), source});
        return {};
      });
  if (!walked) return std::unexpected(std::move(walked.error()));
  sort_by_path(files);
  return files;
}

std::optional<std::size_t> found_file_size(const std::string& folder_path, const FoundFile& file) {
  auto root = open_folder(folder_path);
  if (!root) return std::nullopt;
  return regular_file_size(*root, file.source);
}

bool read_found_file_exactly(const std::string& folder_path, const FoundFile& file,
                             std::span<char> buffer) {
  auto root = open_folder(folder_path);
  return root && read_file_exactly(*root, file.source, buffer);
}

Status write_project_file(const std::string& folder_path, const std::string& file_path,
                          const std::string& content) {
  if (auto target = safe_project_path(folder_path, file_path); !target) {
    return std::unexpected(std::move(target.error()));
  }
  auto root = open_project_folder(folder_path);
  if (!root) return std::unexpected(std::move(root.error()));
  if (const int error = create_folders(*root, parent_path(file_path)); error != 0) {
    return failure(messages::kFolderNotCreated, error);
  }
  if (const int error = replace_file(*root, file_path, content); error != 0) {
    return failure(messages::kFileNotSaved, error);
  }
  return {};
}

Status import_project_file(const std::string& folder_path, const std::string& file_path,
                           const std::string& bytes) {
  if (auto target = safe_project_path(folder_path, file_path); !target) {
    return std::unexpected(std::move(target.error()));
  }
  if (bytes.size() > contract::kImportFileBytes) {
    return std::unexpected(std::string(messages::kFileTooLarge));
  }
  return write_project_file(folder_path, file_path, bytes);
}

Status rename_project_file(const std::string& folder_path, const std::string& old_file_path,
                           const std::string& new_file_path) {
  if (auto source = safe_project_path(folder_path, old_file_path); !source) {
    return std::unexpected(std::move(source.error()));
  }
  if (auto target = safe_project_path(folder_path, new_file_path); !target) {
    return std::unexpected(std::move(target.error()));
  }
  auto root = open_project_folder(folder_path);
  if (!root) return std::unexpected(std::move(root.error()));
  // The source counts when it is a file beneath the folder (a link to one inside counts, and
  // is moved itself); the target's name must be free of anything, a link of any kind too.
  auto source_type = entry_type(*root, old_file_path);
  if (!source_type && source_type.error() == EXDEV) return outside_project();
  if (!source_type || *source_type != EntryType::kFile) {
    return std::unexpected(std::string(messages::kRenameSourceMissing));
  }
  const auto taken = std::unexpected(std::string(messages::kNameTaken));
  auto target_exists = entry_exists(*root, new_file_path);
  if (target_exists && *target_exists) return taken;
  if (!target_exists && target_exists.error() == EXDEV) return outside_project();
  if (const int error = create_folders(*root, parent_path(new_file_path)); error != 0) {
    return failure(messages::kFolderNotCreated, error);
  }
  // A file may appear after the test above; the rename itself refuses to replace it.
  const int error = rename_without_replacing(*root, old_file_path, new_file_path);
  if (error == EEXIST) return taken;
  if (error != 0) return os_failure(messages::kFileNotRenamed, error);
  return {};
}

Status delete_project_file(const std::string& folder_path, const std::string& file_path) {
  if (auto target = safe_project_path(folder_path, file_path); !target) {
    return std::unexpected(std::move(target.error()));
  }
  auto root = open_project_folder(folder_path);
  if (!root) return std::unexpected(std::move(root.error()));
  auto type = entry_type(*root, file_path);
  if (!type && type.error() == EXDEV) return outside_project();
  if (!type || *type != EntryType::kFile) {
    return std::unexpected(std::string(messages::kDeleteTargetMissing));
  }
  if (const int error = remove_file(*root, file_path); error != 0) {
    return os_failure(messages::kFileNotDeleted, error);
  }
  return {};
}

std::expected<bool, std::string> create_project_folder(const std::string& folder_path,
                                                       const std::string& new_folder_path) {
  if (auto target = safe_project_folder_path(folder_path, new_folder_path); !target) {
    return std::unexpected(std::move(target.error()));
  }
  auto root = open_project_folder(folder_path);
  if (!root) return std::unexpected(std::move(root.error()));
  // The last name is made by itself, in its resolved parent, so that a name already there
  // (which the parents' creation would take as fine) is told apart.
  std::string_view path = new_folder_path;
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  const std::string parent = parent_path(path);
  const std::string_view name = path.substr(path.rfind('/') + 1);
  if (const int error = create_folders(*root, parent); error != 0) {
    return failure(messages::kFolderNotCreated, error);
  }
  auto opened = open_beneath(*root, parent, O_PATH | O_DIRECTORY);
  if (!opened) return failure(messages::kFolderNotCreated, opened.error());
  const int error = create_folder_exclusively(*opened, name);
  if (error == EEXIST) return false;
  if (error != 0) return failure(messages::kFolderNotCreated, error);
  return true;
}

std::expected<bool, std::string> project_file_exists(const std::string& folder_path,
                                                     const std::string& file_path) {
  if (auto target = safe_project_path(folder_path, file_path); !target) {
    return std::unexpected(std::move(target.error()));
  }
  auto root = open_project_folder(folder_path);
  if (!root) return std::unexpected(std::move(root.error()));
  // A link out of the folder is no file of the project, as a dangling one is none: the
  // answer says nothing about what lies outside.
  auto type = entry_type(*root, file_path);
  return type && *type == EntryType::kFile;
}

}  // namespace tolami
