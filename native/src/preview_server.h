// The loopback HTTP server that shows one project folder in the system browser.
#pragma once

#include <cstdint>
#include <expected>
#include <mutex>
#include <optional>
#include <string>

#include "os_error.h"

namespace tolami {

// The one running server, known only by the sending end of its stop channel.
struct RunningServer {
  int stop_sender = -1;
};

// The process-wide record of the running server; the mutex is held only while the record
// is taken out or put in.
struct ServerStore {
  std::mutex mutex;
  std::optional<RunningServer> running;
};

struct ServerResponse {
  std::string url;
  std::uint16_t port = 0;
  std::string folder_name;
};

std::expected<ServerResponse, std::string> start_project_server(const std::string& folder_path,
                                                                ServerStore& store);
Status stop_existing_server(ServerStore& store);
Status open_project_url(const std::string& url);

}  // namespace tolami
