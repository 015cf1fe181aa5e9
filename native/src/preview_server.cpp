#include "preview_server.h"

namespace tolami {

std::expected<ServerResponse, std::string> start_project_server(const std::string&,
                                                                ServerStore&) {
  return std::unexpected("로컬 서버를 아직 사용할 수 없습니다.");
}
Status stop_existing_server(ServerStore&) { return {}; }
Status open_project_url(const std::string&) {
  return std::unexpected("로컬 서버를 아직 사용할 수 없습니다.");
}

}  // namespace tolami
