#include "preview_connection.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/uio.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "content_types.h"
#include "messages.h"
#include "request_routing.h"

namespace tolami {
namespace {

constexpr size_t kReadSize = 4096;
// A head longer than this is not read to its end, so its Host line may be unseen: such a
// request is refused rather than served unchecked. Large enough for a browser's cookies.
constexpr size_t kMaxRequestHead = 1 << 20;
constexpr size_t kMaxSendBuffer = 8 << 20;
constexpr std::string_view kTextPlain = "text/plain; charset=utf-8";

std::string_view reason_phrase(std::uint16_t status) {
  switch (status) {
    case 200:
      return "OK";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 405:
      return "Method Not Allowed";
    default:
      return "Internal Server Error";
  }
}

// Sends all of `parts` in order, gathering them into as few segments as the socket takes.
// A part whose send fails is given up and the next one is still attempted.
void send_parts(int connection, std::initializer_list<std::string_view> parts) {
  std::vector<iovec> pending;
  for (std::string_view part : parts) {
    if (!part.empty()) pending.push_back({const_cast<char*>(part.data()), part.size()});
  }
  size_t first = 0;
  while (first < pending.size()) {
    msghdr message{};
    message.msg_iov = pending.data() + first;
    message.msg_iovlen = pending.size() - first;
    const ssize_t sent = ::sendmsg(connection, &message, kNoSignal);
    if (sent < 0) {
      if (errno == EINTR) continue;
      ++first;  // abandon this part, try the next
      continue;
    }
    size_t left = static_cast<size_t>(sent);
    while (first < pending.size() && left >= pending[first].iov_len) {
      left -= pending[first].iov_len;
      ++first;
    }
    if (left > 0) {
      pending[first].iov_base = static_cast<char*>(pending[first].iov_base) + left;
      pending[first].iov_len -= left;
    }
  }
}

// The port the connection was accepted on; 0 for a socket without one.
std::uint16_t local_port(int connection) {
  sockaddr_storage address{};
  socklen_t size = sizeof address;
  if (::getsockname(connection, reinterpret_cast<sockaddr*>(&address), &size) != 0) return 0;
  if (address.ss_family == AF_INET) {
    return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
  }
  if (address.ss_family == AF_INET6) {
    return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
  }
  return 0;
}

struct RequestHead {
  std::string bytes;
  bool complete = false;
};

// Reads until the request's head is complete, the client stops sending (it closed, or the
// connection's receive timeout passed) or the head outgrows kMaxRequestHead. Each read waits
// at most the receive timeout, and the whole read at most about twice that.
RequestHead read_request_head(int connection) {
  timeval limit{};
  socklen_t size = sizeof limit;
  ::getsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &limit, &size);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(limit.tv_sec) +
                        std::chrono::microseconds(limit.tv_usec);
  RequestHead head;
  std::size_t checked = 0;
  char buffer[kReadSize];
  while (head.bytes.size() < kMaxRequestHead) {
    const ssize_t got = ::recv(connection, buffer, sizeof buffer, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    head.bytes.append(buffer, static_cast<size_t>(got));
    head.complete = is_request_head_complete(head.bytes, checked);
    if (head.complete) break;
    if ((limit.tv_sec != 0 || limit.tv_usec != 0) && std::chrono::steady_clock::now() > deadline)
      break;
  }
  return head;
}

// Writes the status line, the four header fields and, unless `send_body` is false (HEAD),
// the body. Write errors are ignored.
void write_response(int connection, std::uint16_t status, std::string_view content_type,
                    std::string_view body, bool send_body) {
  std::string header = "HTTP/1.1 ";
  header += std::to_string(status);
  header += ' ';
  header += reason_phrase(status);
  header += "\r\nContent-Length: ";
  header += std::to_string(body.size());
  header += "\r\nContent-Type: ";
  header += content_type;
  header += "\r\nCache-Control: no-cache\r\nConnection: close\r\n\r\n";
  if (!send_body) {
    send_parts(connection, {header});
    return;
  }
  // Room for the whole response in the send buffer lets the worker go on to the next
  // connection while the system delivers the bytes to a client that reads slowly.
  const int room = static_cast<int>(std::min<size_t>(header.size() + body.size(), kMaxSendBuffer));
  int current = 0;
  socklen_t size = sizeof current;
  if (::getsockopt(connection, SOL_SOCKET, SO_SNDBUF, &current, &size) == 0 && current < room) {
    ::setsockopt(connection, SOL_SOCKET, SO_SNDBUF, &room, sizeof room);
  }
  send_parts(connection, {header, body});
}

}  // namespace

void handle_connection(UniqueFd connection, const std::string& folder) {
  const RequestHead request = read_request_head(connection.get());
  if (request.bytes.empty()) return;

  const RequestRoute route =
      request.bytes.size() >= kMaxRequestHead && !request.complete
          ? RequestRoute{.status = 403, .message = messages::kForeignHost, .relative_path = {}}
          : route_request(request.bytes, local_port(connection.get()));
  const bool send_body = !route.head;
  if (route.status != 200) {
    write_response(connection.get(), route.status, kTextPlain, route.message, send_body);
    return;
  }
  const std::string full_path = join_path(folder, route.relative_path);
  if (!is_regular_file(full_path)) {
    write_response(connection.get(), 404, kTextPlain, messages::kServedFileMissing, send_body);
  } else if (auto content = read_whole_file(full_path)) {
    write_response(connection.get(), 200, preview_file_type(full_path), *content, send_body);
  } else {
    write_response(connection.get(), 500, kTextPlain, messages::kServedFileUnreadable, send_body);
  }
}

}  // namespace tolami
