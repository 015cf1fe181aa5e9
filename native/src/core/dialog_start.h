// Where the host's folder dialog starts: at the folder of the project the pupil chose last,
// kept in a one-line file of the host's data folder, or at its parent when the folder is gone.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace tolami {

// The folder the dialog opens at, from the remembered project folder (pure): that folder
// when `is_folder` says it is one, else its parent when that is one, else none (nothing
// remembered, or a relative path, or neither is there).
std::optional<std::string> dialog_start_folder(
    const std::optional<std::string>& remembered,
    const std::function<bool(const std::string&)>& is_folder);

// The file in the data folder that keeps the project folder chosen last.
std::filesystem::path chosen_folder_file(const std::filesystem::path& data_folder);

// The remembered folder, or none when the file is missing, empty or unreadable.
std::optional<std::string> read_chosen_folder(const std::filesystem::path& file);

// Keeps `folder` in `file` (a temporary file renamed over it, so a killed host leaves the
// old line or the new one); false when it could not be written. A name with a line break
// or a NUL byte is not kept.
bool remember_chosen_folder(const std::filesystem::path& file, const std::string& folder);

}  // namespace tolami
