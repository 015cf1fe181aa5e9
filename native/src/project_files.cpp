#include "project_files.h"

namespace tolami {

std::expected<std::vector<ProjectFile>, std::string> list_project_files(const std::string&) {
  return std::unexpected("not implemented");
}
std::string project_files_to_json(const std::vector<ProjectFile>&) { return "[]"; }
Status write_project_file(const std::string&, const std::string&, const std::string&) {
  return std::unexpected("not implemented");
}
Status rename_project_file(const std::string&, const std::string&, const std::string&) {
  return std::unexpected("not implemented");
}
Status delete_project_file(const std::string&, const std::string&) {
  return std::unexpected("not implemented");
}

}  // namespace tolami
