// The loopback HTTP server that shows one project folder in the system browser, and the
// opening of that browser. One server at a time; each runs on a detached thread of its own.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "os_error.h"

namespace tolami {

// Owns one file descriptor and closes it when dropped.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept;
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd();

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  int release();

 private:
  int fd_ = -1;
};

// The one running server, known only by the sending end of its stop channel (one end of a
// local socket pair; the server thread holds the other).
struct RunningServer {
  UniqueFd stop_sender;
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
  // a client that connects and stays silent holds the server no longer than this.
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

// The whole of the stop command.
Status stop_project_server(ServerStore& store);

// Opens `url` in the system browser if it starts with "http://localhost:" or
// "http://127.0.0.1:".
Status open_project_url(const std::string& url);

// Starts the platform's URL opener (xdg-open, or open on macOS) with `url` as its only
// argument, without a shell and without waiting for it; only a failure to start counts.
Status open_in_browser(const std::string& url);

// What one request asks for, decided from its raw bytes alone. A status of 200 means "serve
// `relative_path` if it names a readable regular file inside the folder"; any other status
// is a refusal whose body is `message`.
struct RequestRoute {
  std::uint16_t status = 200;
  bool head = false;
  std::string_view message;
  std::string relative_path;
};
RequestRoute route_request(std::string_view request);

// Reads one request from `connection`, answers it from `folder` and closes the connection.
void handle_connection(UniqueFd connection, const std::string& folder);

// Writes the status line, the four header fields and, unless `send_body` is false (HEAD),
// the body. Write errors are ignored.
void write_response(int connection, std::uint16_t status, std::string_view content_type,
                    std::string_view body, bool send_body = true);

// Content type for a file name by its extension; "application/octet-stream" when unknown.
std::string_view content_type(std::string_view path);

}  // namespace tolami
