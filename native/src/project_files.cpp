#include "project_files.h"

#include <algorithm>
#include <cerrno>
#include <functional>
#include <string_view>
#include <utility>

#include "messages.h"
#include "path_rules.h"
#include "utf8.h"

namespace tolami {
namespace {

// Called for every allowed, unblocked file with its listed path and its path on disk; a
// failure ends the walk.
using FileVisitor = std::function<Status(std::string path, const std::string& entry_path)>;

// Appends the allowed files below `folder` (a folder inside `root`) to the visitor in the
// order the system lists them. `descent` holds the folders being walked above `folder`.
Status walk_folder(const std::string& root, const std::string& folder, const FileVisitor& visit,
                   std::vector<FileIdentity>& descent) {
  auto directory = DirectoryReader::open(folder);
  if (!directory) return os_failure(messages::kFolderUnreadable, directory.error());
  // A link back to a folder of the descent would repeat the same files under ever longer
  // paths until the system refuses the path; end the listing as that refusal would.
  const auto id = directory->identity();
  if (!id) return os_failure(messages::kFolderUnreadable, id.error());
  if (std::find(descent.begin(), descent.end(), *id) != descent.end()) {
    return os_failure(messages::kFolderUnreadable, ELOOP);
  }
  descent.push_back(*id);
  for (;;) {
    auto next = directory->next();
    if (!next) return os_failure(messages::kEntryUnreadable, next.error());
    if (!*next) break;
    DirectoryEntry& entry = **next;

    if (entry.type == EntryType::kFolder) {
      // Blocked folders are never entered, so nothing below them is read.
      if (is_blocked_name(entry.name)) continue;
      Status walked = walk_folder(root, entry.path, visit, descent);
      if (!walked) return walked;
    } else if (entry.type == EntryType::kFile) {
      // entry.path is root joined with plain names, so what follows root is the relative path.
      std::string_view relative = std::string_view(entry.path).substr(root.size());
      while (!relative.empty() && relative.front() == '/') relative.remove_prefix(1);
      std::string path = utf8_lossy(relative);
      std::replace(path.begin(), path.end(), '\\', '/');
      if (is_blocked_project_path(path) || !is_allowed_editable_file(path)) continue;
      Status visited = visit(std::move(path), entry.path);
      if (!visited) return visited;
    }
    // Anything else (a dangling link, a socket, a device) is not a project file.
  }
  descent.pop_back();
  return {};
}

Status walk_project_folder(const std::string& folder_path, const FileVisitor& visit) {
  std::vector<FileIdentity> descent;
  return walk_folder(folder_path, folder_path, visit, descent);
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
  if (!is_directory(folder_path)) {
    return std::unexpected(std::string(messages::kFolderNotFound));
  }
  std::vector<ProjectFile> files;
  Status walked = walk_project_folder(
      folder_path, [&files](std::string path, const std::string& entry_path) -> Status {
        auto bytes = read_whole_file(entry_path);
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
  if (!is_directory(folder_path)) {
    return std::unexpected(std::string(messages::kFolderNotFound));
  }
  std::vector<FoundFile> files;
  Status walked = walk_project_folder(
      folder_path, [&files](std::string path, const std::string& entry_path) -> Status {
        files.push_back({std::move(path), entry_path});
        return {};
      });
  if (!walked) return std::unexpected(std::move(walked.error()));
  sort_by_path(files);
  return files;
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

Status import_project_file(const std::string& folder_path, const std::string& file_path,
                           const std::string& bytes) {
  if (auto target = safe_project_path(folder_path, file_path); !target) {
    return std::unexpected(std::move(target.error()));
  }
  if (bytes.size() > kImportLimitBytes) {
    return std::unexpected(std::string(messages::kFileTooLarge));
  }
  return write_project_file(folder_path, file_path, bytes);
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
  if (path_exists(*target)) return taken;
  if (const int error = create_folders(parent_path(*target)); error != 0) {
    return os_failure(messages::kFolderNotCreated, error);
  }
  // A file may appear after the test above; the rename itself refuses to replace it.
  const int error = rename_without_replacing(*source, *target);
  if (error == EEXIST) return taken;
  if (error != 0) return os_failure(messages::kFileNotRenamed, error);
  return {};
}

Status delete_project_file(const std::string& folder_path, const std::string& file_path) {
  auto target = safe_project_path(folder_path, file_path);
  if (!target) return std::unexpected(std::move(target.error()));
  if (!is_regular_file(*target)) {
    return std::unexpected(std::string(messages::kDeleteTargetMissing));
  }
  if (const int error = remove_file(*target); error != 0) {
    return os_failure(messages::kFileNotDeleted, error);
  }
  return {};
}

std::expected<bool, std::string> project_file_exists(const std::string& folder_path,
                                                     const std::string& file_path) {
  auto target = safe_project_path(folder_path, file_path);
  if (!target) return std::unexpected(std::move(target.error()));
  return is_regular_file(*target);
}

}  // namespace tolami
