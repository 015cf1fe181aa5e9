// Listing and changing the web files of a project folder for the page.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "os_error.h"

namespace tolami {

// One listed file: its "/"-separated path relative to the project folder and its bytes.
struct ProjectFile {
  std::string path;
  std::string bytes;
};

// Every allowed, unblocked file below `folder_path`, sorted by the bytes of its path.
std::expected<std::vector<ProjectFile>, std::string> list_project_files(
    const std::string& folder_path);

// The listing as the page receives it: [{"path":"…","bytes":[1,2,…]},…] without white space.
std::string project_files_to_json(const std::vector<ProjectFile>& files);

Status write_project_file(const std::string& folder_path, const std::string& file_path,
                          const std::string& content);
Status rename_project_file(const std::string& folder_path, const std::string& old_file_path,
                           const std::string& new_file_path);
Status delete_project_file(const std::string& folder_path, const std::string& file_path);

}  // namespace tolami
