#include "server_connection.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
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
// How much of a file is read at a time: the most a response holds in memory.
constexpr size_t kStreamStep = 256 << 10;
constexpr std::string_view kTextPlain = "text/plain; charset=utf-8";

std::string_view reason_phrase(std::uint16_t status) {
  switch (status) {
    case 200:
      return "OK";
    case 206:
      return "Partial Content";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 405:
      return "Method Not Allowed";
    case 416:
      return "Range Not Satisfiable";
    default:
      return "Internal Server Error";
  }
}

// Sends all of `parts` in order, gathering them into as few segments as the socket takes.
// False as soon as a send fails: the client is gone, or took nothing for the connection's
// send timeout, and the rest of the response would only hold the worker longer.
bool send_parts(int connection, std::initializer_list<std::string_view> parts) {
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
      return false;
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
  return true;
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

// The status line and the header fields: the length, the type, `extra` (whole lines), the
// cache rule and the connection's end.
std::string response_head(std::uint16_t status, std::uint64_t length, std::string_view type,
                          std::string_view extra = {}) {
  std::string head = "HTTP/1.1 ";
  head += std::to_string(status);
  head += ' ';
  head += reason_phrase(status);
  head += "\r\nContent-Length: ";
  head += std::to_string(length);
  head += "\r\nContent-Type: ";
  head += type;
  head += "\r\n";
  head += extra;
  head += "Cache-Control: no-cache\r\nConnection: close\r\n\r\n";
  return head;
}

// Room for the whole response in the send buffer (up to kMaxSendBuffer) lets the worker go
// on to the next connection while the system delivers the last bytes to a client that reads
// slowly.
void make_room(int connection, std::uint64_t response_size) {
  const int room = static_cast<int>(std::min<std::uint64_t>(response_size, kMaxSendBuffer));
  int current = 0;
  socklen_t size = sizeof current;
  if (::getsockopt(connection, SOL_SOCKET, SO_SNDBUF, &current, &size) == 0 && current < room) {
    ::setsockopt(connection, SOL_SOCKET, SO_SNDBUF, &room, sizeof room);
  }
}

// A response with a text body (or, when `send_body` is false (HEAD), its head alone). Write
// errors end it.
void write_response(int connection, std::uint16_t status, std::string_view content_type,
                    std::string_view body, bool send_body, std::string_view extra = {}) {
  const std::string head = response_head(status, body.size(), content_type, extra);
  if (!send_body) {
    send_parts(connection, {head});
    return;
  }
  make_room(connection, head.size() + body.size());
  send_parts(connection, {head, body});
}

// The answer to a file that does not open: a link out of the folder is refused as a path
// out of it would be; nothing there (or nothing that is a file) is missing; anything else is
// a file that cannot be read.
void write_unopened(int connection, int error, bool send_body) {
  if (error == EXDEV) {
    write_response(connection, 403, kTextPlain, messages::kOutsideServedFolder, send_body);
  } else if (error == ENOENT || error == ENOTDIR || error == ELOOP || error == ENAMETOOLONG) {
    write_response(connection, 404, kTextPlain, messages::kServedFileMissing, send_body);
  } else {
    write_response(connection, 500, kTextPlain, messages::kServedFileUnreadable, send_body);
  }
}

// The file's answer: all of it (200) or the part a range names (206), its head first, then
// the bytes read in steps of kStreamStep, so that a big video never sits in memory whole.
// A read that fails later, or finds the file shorter than announced, ends the body early,
// which the client sees by its length.
void write_file(int connection, const OpenedFile& file, std::string_view content_type,
                const std::optional<ByteRange>& range, bool send_body) {
  const RangeAnswer answer = select_range(range, file.size);
  const std::string size = std::to_string(file.size);
  if (answer.kind == RangeAnswer::Kind::kUnsatisfiable) {
    write_response(connection, 416, kTextPlain, messages::kRangeOutsideFile, send_body,
                   "Content-Range: bytes */" + size + "\r\n");
    return;
  }
  std::string extra;
  std::uint16_t status = 200;
  if (answer.kind == RangeAnswer::Kind::kPart) {
    status = 206;
    extra = "Content-Range: bytes " + std::to_string(answer.first) + "-" +
            std::to_string(answer.first + answer.length - 1) + "/" + size + "\r\n";
  }
  extra += "Accept-Ranges: bytes\r\n";
  const std::string head = response_head(status, answer.length, content_type, extra);
  if (!send_body || answer.length == 0) {
    send_parts(connection, {head});
    return;
  }
  make_room(connection, head.size() + answer.length);
  std::string buffer(std::min<std::uint64_t>(answer.length, kStreamStep), '\0');
  std::string_view pending_head = head;
  std::uint64_t at = answer.first;
  std::uint64_t left = answer.length;
  while (left > 0) {
    const std::size_t step = static_cast<std::size_t>(std::min<std::uint64_t>(left, buffer.size()));
    const ssize_t got = ::pread(file.fd.get(), buffer.data(), step, static_cast<off_t>(at));
    if (got < 0 && errno == EINTR) continue;
    // A file that cannot be read at all gets the error page, as long as nothing is sent.
    if (got < 0 && !pending_head.empty()) {
      write_response(connection, 500, kTextPlain, messages::kServedFileUnreadable, true);
      return;
    }
    if (got <= 0) break;
    // The head goes out with the first bytes, in one segment where they fit.
    if (!send_parts(connection, {pending_head, std::string_view(buffer.data(), got)})) return;
    pending_head = {};
    at += static_cast<std::uint64_t>(got);
    left -= static_cast<std::uint64_t>(got);
  }
  if (!pending_head.empty()) send_parts(connection, {pending_head});
}

}  // namespace

void handle_connection(UniqueFd connection, const std::string& folder) {
  const RequestHead request = read_request_head(connection.get());
  if (request.bytes.empty()) return;

  const RequestRoute route = request.bytes.size() >= kMaxRequestHead && !request.complete
                                 ? RequestRoute{.status = 403,
                                                .message = messages::kForeignHost,
                                                .relative_path = {},
                                                .range = {}}
                                 : route_request(request.bytes, local_port(connection.get()));
  const bool send_body = !route.head;
  if (route.status != 200) {
    write_response(connection.get(), route.status, kTextPlain, route.message, send_body);
    return;
  }
  // The file is opened beneath the folder: a link may lead anywhere inside it, not out.
  auto root = open_folder(folder);
  auto file = root ? open_regular_file(*root, route.relative_path)
                   : std::expected<OpenedFile, int>(std::unexpected(ENOENT));
  if (!file) {
    write_unopened(connection.get(), file.error(), send_body);
    return;
  }
  write_file(connection.get(), *file, preview_file_type(route.relative_path), route.range,
             send_body);
}

}  // namespace tolami
