/*
 * Picks the folder where the dialog opens and keeps the last choice in a small file. The file
 * access and the decision are separate: the text from read_chosen_folder can be handed to
 * dialog_start_folder, which learns about the disk only through `is_folder`.
 */
#include "dialog_start.h"

#include <fstream>
#include <system_error>

namespace tolami {

std::optional<std::string> dialog_start_folder(
    const std::optional<std::string>& remembered,
    const std::function<bool(const std::string&)>& is_folder) {
  if (!remembered || remembered->empty() || remembered->front() != '/') return std::nullopt;
  if (is_folder(*remembered)) return remembered;
  // A folder moved or deleted since: its parent is where the pupil will look for it.
  std::filesystem::path folder = std::filesystem::path(*remembered).lexically_normal();
  // "/a/b/" has no file name, and its parent_path is just "/a/b". Without this step the folder
  // itself would be taken for its parent "/a".
  if (!folder.has_filename()) folder = folder.parent_path();  // written with a trailing "/"
  const std::string parent = folder.parent_path().string();
  // The parent of "/" is "/" again, which was already tried above.
  if (!parent.empty() && parent != *remembered && is_folder(parent)) return parent;
  return std::nullopt;
}

std::filesystem::path chosen_folder_file(const std::filesystem::path& data_folder) {
  return data_folder / "last-project-folder";
}

std::optional<std::string> read_chosen_folder(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::string line;
  if (!in || !std::getline(in, line) || line.empty()) return std::nullopt;
  return line;
}

bool remember_chosen_folder(const std::filesystem::path& file, const std::string& folder) {
  // The explicit length 3 keeps the NUL in the set; a plain literal would end before it.
  if (folder.empty() || folder.find_first_of(std::string("\n\r\0", 3)) != std::string::npos) {
    return false;
  }
  std::error_code error;
  std::filesystem::create_directories(file.parent_path(), error);
  std::filesystem::path temporary = file;
  temporary += ".tmp";
  {
    // The block closes the stream before the rename below.
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!(out << folder << '\n') || !out.flush()) return false;
  }
  std::filesystem::rename(temporary, file, error);
  if (error) std::filesystem::remove(temporary, error);
  return !error;
}

}  // namespace tolami
