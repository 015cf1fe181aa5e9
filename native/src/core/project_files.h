// Listing and changing the web files of a project folder for the page (project_json.h writes
// the listing as the page receives it).
#pragma once

#include <cstddef>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "posix_files.h"

namespace tolami {

// One listed file: its "/"-separated path relative to the project folder and its bytes.
struct ProjectFile {
  std::string path;
  std::string bytes;
};

// Every allowed, unblocked file below `folder_path`, sorted by the bytes of its path. The walk
// stays beneath the folder (posix_files.h): a link is followed only to a file or folder inside
// it, a link back to a folder being walked is not entered again (the folder is listed once,
// where it stands), and a link that leads out, dangles or loops is left out. A save's
// temporary file left behind by a killed save is removed on the way once it is stale.
std::expected<std::vector<ProjectFile>, std::string> list_project_files(
    const std::string& folder_path);

// A file the listing found, before its bytes are read: the path as the listing names it and
// the entry's own path below the project folder, as the system spells it.
struct FoundFile {
  std::string path;
  std::string source;
};

// The same walk, names only: the files list_project_files would list, in its order, for a
// reader that takes the bytes one file at a time (the window's project bundle).
std::expected<std::vector<FoundFile>, std::string> find_project_files(
    const std::string& folder_path);

// A found file looked at again later, resolved beneath the project folder as the walk
// resolved it: its size (nullopt when it is no longer a regular file there), and whether it
// holds exactly buffer.size() bytes, read into `buffer`.
std::optional<std::size_t> found_file_size(const std::string& folder_path, const FoundFile& file);
bool read_found_file_exactly(const std::string& folder_path, const FoundFile& file,
                             std::span<char> buffer);

// Every path below resolves beneath the folder: one that a link leads out of it is refused
// with the path rules' own text ("프로젝트 폴더 밖의 파일은 사용할 수 없습니다.").

// Replaces the file with `content` (creating missing folders). The new text goes to a hidden
// temporary file beside the target that is then renamed over it, so a failed save never
// leaves a half-written file; an existing file keeps its permission bits.
Status write_project_file(const std::string& folder_path, const std::string& file_path,
                          const std::string& content);
// Writes the bytes of a file the pupil brought in, as write_project_file writes: the same path
// rules first, then the size (over contract::kImportFileBytes, the page's limit too,
// is refused), then the same replace.
Status import_project_file(const std::string& folder_path, const std::string& file_path,
                           const std::string& bytes);
// Moves the file (a link to a file inside: the link itself) to a new relative path (creating
// missing folders); never replaces anything, not even a dangling link.
Status rename_project_file(const std::string& folder_path, const std::string& old_file_path,
                           const std::string& new_file_path);
Status delete_project_file(const std::string& folder_path, const std::string& file_path);

// Makes the folder `new_folder_path` (its missing parents too) for the pupil's files to go in:
// true once made, false when something (a file, a folder, a link of any kind) already has its
// name there, which is left as it is. The path rules are those of safe_project_folder_path.
std::expected<bool, std::string> create_project_folder(const std::string& folder_path,
                                                       const std::string& new_folder_path);

// Whether a file (followed through links beneath the folder; a folder, or a link that leads
// out of it, is none) is at `file_path`, asked without reading anything. The path must pass the
// rules the file changes check, so the answer is about a name the page could create.
std::expected<bool, std::string> project_file_exists(const std::string& folder_path,
                                                     const std::string& file_path);

}  // namespace tolami
