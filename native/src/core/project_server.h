// The loopback HTTP server that shows one project folder in the system browser. One server
// at a time; each runs on a detached thread of its own that accepts connections and hands
// them to a small fixed set of worker threads, so that a slow or silent client holds only
// its own worker.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <mutex>
#include <optional>
#include <string>

#include "posix_files.h"

namespace tolami {

// The one running server, known by the sending end of its stop channel (one end of a local
// socket pair; the server thread holds the other) and by its port, the only one the page may
// have opened in the system browser.
struct RunningServer {
  UniqueFd stop_sender;
  std::uint16_t port = 0;
};

// The process-wide record of the running server; the mutex is held only while the record
// is taken out or put in.
struct ServerStore {
  std::mutex mutex;
  std::optional<RunningServer> running;
};

struct ServerResponse {
  std::string url;  // "http://localhost:<port>/index.html"
  std::uint16_t port = 0;
  std::string folder_name;
};

struct ServerOptions {
  // How long one accepted connection may take to send its request or to take the response;
  // a client that connects and stays silent holds its worker no longer than this.
  std::chrono::milliseconds connection_timeout{3000};
};

// Stops any running server, serves `folder_path` on 127.0.0.1 at a port the system picks,
// and opens the system browser at its index.html. Fails with a Korean message.
std::expected<ServerResponse, std::string> start_project_server(const std::string& folder_path,
                                                                ServerStore& store);
std::expected<ServerResponse, std::string> start_project_server(const std::string& folder_path,
                                                                ServerStore& store,
                                                                const ServerOptions& options);

// Takes the running server out of the store and signals it to stop, without waiting for it.
Status stop_existing_server(ServerStore& store);

// The running server's port, or nullopt when none runs.
std::optional<std::uint16_t> running_server_port(ServerStore& store);

// The whole of the stop command.
Status stop_project_server(ServerStore& store);

}  // namespace tolami
