// Listing and changing the web files of a project folder for the page (project_json.h writes
// the listing as the page receives it).
#pragma once

#include <cstddef>
#include <expected>
#include <string>
#include <vector>

#include "posix_files.h"

namespace tolami {

// One listed file: its "/"-separated path relative to the project folder and its bytes.
struct ProjectFile {
  std::string path;
  std::string bytes;
};

// Every allowed, unblocked file below `folder_path`, sorted by the bytes of its path.
std::expected<std::vector<ProjectFile>, std::string> list_project_files(
    const std::string& folder_path);

// A file the listing found, before its bytes are read: the path as the listing names it and
// the file's own path on disk.
struct FoundFile {
  std::string path;
  std::string source;
};

// The same walk, names only: the files list_project_files would list, in its order, for a
// reader that takes the bytes one file at a time (the window's project bundle).
std::expected<std::vector<FoundFile>, std::string> find_project_files(
    const std::string& folder_path);

// Replaces the file with `content` (creating missing folders). The new text goes to a hidden
// temporary file beside the target that is then renamed over it, so a failed save never
// leaves a half-written file; an existing file keeps its permission bits.
Status write_project_file(const std::string& folder_path, const std::string& file_path,
                          const std::string& content);
// The largest file a pupil may bring into the project.
inline constexpr std::size_t kImportLimitBytes = 20 * 1024 * 1024;

// Writes the bytes of a file the pupil brought in, as write_project_file writes: the same path
// rules first, then the size (over kImportLimitBytes is refused), then the same replace.
Status import_project_file(const std::string& folder_path, const std::string& file_path,
                           const std::string& bytes);
// Moves the file to a new relative path (creating missing folders); never replaces anything.
Status rename_project_file(const std::string& folder_path, const std::string& old_file_path,
                           const std::string& new_file_path);
Status delete_project_file(const std::string& folder_path, const std::string& file_path);

// Whether a file (followed through links; a folder is none) is at `file_path`, asked
// without reading anything. The path must pass the rules the file changes check, so the
// answer is about a name the page could create.
std::expected<bool, std::string> project_file_exists(const std::string& folder_path,
                                                     const std::string& file_path);

}  // namespace tolami
