// A new project's folder, made inside a folder the pupil chose: named after the project
// (a starter, a ZIP's top folder), and numbered when that name is taken, so that nothing
// already there is ever replaced.
#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace tolami {

// The n-th name tried: `name` itself first, then "name (2)", "name (3)"… (the page's twin
// is numberedFolderName in web/src/base/zip-entries.js).
std::string numbered_folder_name(std::string_view name, int attempt);

// Whether `name` may name a new project folder: one component of UTF-8, not blank, no
// hidden or tool-chain name (path_rules), at most 200 bytes.
bool is_new_project_name(std::string_view name);

// Makes the first free numbered name of `name` inside `parent` (a folder the pupil chose;
// links in its own path are followed) and returns the new folder's path, or the Korean
// message of the failure.
std::expected<std::string, std::string> make_new_project_folder(const std::string& parent,
                                                                std::string_view name);

}  // namespace tolami
