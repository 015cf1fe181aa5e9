/*
 * Checks a proposed project name, then tries it and its numbered forms inside the parent until one
 * can be created.
 */
#include "new_project_folder.h"

#include <cerrno>

#include "messages.h"
#include "path_rules.h"
#include "posix_files.h"
#include "utf8.h"

namespace tolami {
namespace {

// Enough for any classroom: past this many folders of one name something else is wrong.
constexpr int kMaxAttempts = 999;
// The longest suffix, " (999)", adds 6 bytes, so a candidate has at most 206, below the usual
// limit of 255 bytes for a file name.
constexpr std::size_t kMaxNameBytes = 200;

}  // namespace

std::string numbered_folder_name(std::string_view name, int attempt) {
  if (attempt <= 1) return std::string(name);
  return std::string(name) + " (" + std::to_string(attempt) + ")";
}

bool is_new_project_name(std::string_view name) {
  if (name.empty() || name.size() > kMaxNameBytes || !is_valid_utf8(name)) return false;
  if (name.find_first_of(std::string_view("/\\\0", 3)) != std::string_view::npos) return false;
  if (name.front() == ' ' || name.back() == ' ') return false;
  return name != "." && name != ".." && !is_blocked_name(name);
}

std::expected<std::string, std::string> make_new_project_folder(const std::string& parent,
                                                                std::string_view name) {
  if (!is_new_project_name(name))
    return std::unexpected(std::string(messages::kNewProjectNameRefused));
  auto folder = open_folder(parent);
  if (!folder) return std::unexpected(std::string(messages::kFolderNotFound));
  for (int attempt = 1; attempt <= kMaxAttempts; ++attempt) {
    const std::string candidate = numbered_folder_name(name, attempt);
    // Creating the folder is itself the test for a free name, with no gap between looking and
    // making. If "a" and "a (2)" exist, the third attempt makes "a (3)"; an error other than
    // EEXIST ends the search, since another number would not help.
    const int error = create_folder_exclusively(*folder, candidate);
    if (error == 0) return join_path(parent, candidate);
    if (error != EEXIST) return os_failure(messages::kFolderNotCreated, error);
  }
  return os_failure(messages::kFolderNotCreated, EEXIST);
}

}  // namespace tolami
