#include "preview_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "path_rules.h"

extern char** environ;

namespace tolami {

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.release();
  }
  return *this;
}

UniqueFd::~UniqueFd() {
  if (fd_ >= 0) ::close(fd_);
}

int UniqueFd::release() { return std::exchange(fd_, -1); }

namespace {

#ifdef MSG_NOSIGNAL
constexpr int kNoSignal = MSG_NOSIGNAL;
#else
constexpr int kNoSignal = 0;  // macOS: SO_NOSIGPIPE is set on each socket instead
#endif

#ifdef __APPLE__
constexpr const char* kUrlOpener = "open";
#else
constexpr const char* kUrlOpener = "xdg-open";
#endif

constexpr int kIdlePollMs = 40;
constexpr size_t kRequestBufferSize = 4096;
constexpr size_t kMaxSendBuffer = 8 << 20;

constexpr std::string_view kTextPlain = "text/plain; charset=utf-8";
constexpr std::string_view kOnlyGet = "GET 요청만 사용할 수 있습니다.";
constexpr std::string_view kOutsideFolder = "폴더 밖의 파일은 열 수 없습니다.";
constexpr std::string_view kNotClassFile = "수업용 웹 파일만 열 수 있습니다.";
constexpr std::string_view kNotFound = "파일을 찾을 수 없습니다.";
constexpr std::string_view kUnreadable = "파일을 읽을 수 없습니다.";
constexpr std::string_view kStoreBroken = "서버 상태를 확인할 수 없습니다.";

void suppress_sigpipe([[maybe_unused]] int fd) {
#ifdef SO_NOSIGPIPE
  int on = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_NOSIGPIPE, &on, sizeof on);
#endif
}

// std::mutex reports a lock it cannot take with std::system_error.
std::optional<std::unique_lock<std::mutex>> lock_store(ServerStore& store) {
  try {
    return std::unique_lock<std::mutex>(store.mutex);
  } catch (const std::system_error&) {
    return std::nullopt;
  }
}

// One byte on the socket pair is the stop signal. Sending to a server that has already
// ended fails with EPIPE, which must not raise SIGPIPE.
void send_stop(const UniqueFd& sender) {
  const char signal = 1;
  (void)::send(sender.get(), &signal, 1, kNoSignal | MSG_DONTWAIT);
}

// --- text helpers ------------------------------------------------------------------------


// Decodes the code point at `at` of valid UTF-8 text and its length in bytes.
std::pair<char32_t, size_t> code_point_at(std::string_view text, size_t at) {
  const auto b = [&](size_t k) {
    return static_cast<char32_t>(static_cast<unsigned char>(text[k]));
  };
  const char32_t lead = b(at);
  if (lead < 0x80) return {lead, 1};
  if (lead < 0xE0) return {((lead & 0x1F) << 6) | (b(at + 1) & 0x3F), 2};
  if (lead < 0xF0)
    return {((lead & 0x0F) << 12) | ((b(at + 1) & 0x3F) << 6) | (b(at + 2) & 0x3F), 3};
  return {((lead & 0x07) << 18) | ((b(at + 1) & 0x3F) << 12) | ((b(at + 2) & 0x3F) << 6) |
              (b(at + 3) & 0x3F),
          4};
}

// The Unicode White_Space property.
bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// The first two white-space separated pieces of `line`; missing pieces are empty.
std::pair<std::string_view, std::string_view> first_two_words(std::string_view line) {
  std::string_view words[2];
  size_t found = 0;
  size_t at = 0;
  while (at < line.size() && found < 2) {
    while (at < line.size()) {  // skip white space
      const auto [c, length] = code_point_at(line, at);
      if (!is_white_space(c)) break;
      at += length;
    }
    const size_t start = at;
    while (at < line.size()) {
      const auto [c, length] = code_point_at(line, at);
      if (is_white_space(c)) break;
      at += length;
    }
    if (at > start) words[found++] = line.substr(start, at - start);
  }
  return {words[0], words[1]};
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// One pass: "%41" becomes "A", anything else (a lone "%", "+") stays as it is.
std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      const int high = hex_value(text[i + 1]);
      const int low = hex_value(text[i + 2]);
      if (high >= 0 && low >= 0) {
        out += static_cast<char>(high * 16 + low);
        i += 2;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

bool leaves_folder(std::string_view path) {
  if (!path.empty() && path.front() == '/') return true;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    if (path.substr(start, end - start) == "..") return true;
    start = end + 1;
  }
  return false;
}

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

// --- connection helpers ------------------------------------------------------------------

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

std::optional<std::string> read_whole_file(const std::string& path) {
  UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!file.valid()) return std::nullopt;
  struct stat info {};
  std::string content;
  if (::fstat(file.get(), &info) == 0 && info.st_size > 0) {
    content.reserve(static_cast<size_t>(info.st_size));
  }
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(file.get(), buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    if (got == 0) return content;
    content.append(buffer, static_cast<size_t>(got));
  }
}

bool is_regular_file(const std::string& path) {
  // A NUL byte would cut the name short and name another file; no such file exists.
  if (path.find('\0') != std::string::npos) return false;
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool is_directory(const std::string& path) {
  struct stat info {};
  return !path.empty() && path.find('\0') == std::string::npos &&
         ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string join_path(const std::string& folder, std::string_view relative) {
  std::string joined = folder;
  if (!joined.empty() && joined.back() != '/') joined += '/';
  joined += relative;
  return joined;
}

// Accepted connections block, bounded by the timeout: a request still on its way is
// waited for, a full send buffer does not cut the response short, and a silent client
// cannot hold the server longer than the timeout.
void prepare_connection(int connection, std::chrono::milliseconds timeout) {
  const int flags = ::fcntl(connection, F_GETFL);
  if (flags >= 0) ::fcntl(connection, F_SETFL, flags & ~O_NONBLOCK);
  timeval limit{};
  limit.tv_sec = static_cast<time_t>(timeout.count() / 1000);
  limit.tv_usec = static_cast<suseconds_t>((timeout.count() % 1000) * 1000);
  ::setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  ::setsockopt(connection, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
  suppress_sigpipe(connection);
}

UniqueFd accept_connection(int listener) {
#ifdef __linux__
  return UniqueFd(::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC));
#else
  UniqueFd connection(::accept(listener, nullptr, nullptr));
  if (connection.valid()) ::fcntl(connection.get(), F_SETFD, FD_CLOEXEC);
  return connection;
#endif
}

// Waits for a connection or the stop signal. Only a received signal ends the loop: when
// the sending end is gone without one, the channel is simply no longer watched.
void run_accept_loop(UniqueFd listener, UniqueFd stop_receiver, std::string folder,
                     ServerOptions options) {
  pollfd watched[2] = {{listener.get(), POLLIN, 0}, {stop_receiver.get(), POLLIN, 0}};
  for (;;) {
    const int ready = ::poll(watched, 2, kIdlePollMs);
    if (ready < 0 && errno != EINTR) break;
    if (ready <= 0) continue;
    if (watched[1].revents != 0) {
      char signal;
      const ssize_t got = ::recv(stop_receiver.get(), &signal, 1, MSG_DONTWAIT);
      if (got > 0) break;
      if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
        watched[1].fd = -1;  // no signal can come any more
      }
    }
    if (watched[0].revents == 0) continue;
    UniqueFd connection = accept_connection(listener.get());
    if (!connection.valid()) {
      // Gone between poll and accept, interrupted, or reset by the client while queued:
      // none of these is the listener's fault.
      if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR || errno == ECONNABORTED) {
        continue;
      }
      break;
    }
    prepare_connection(connection.get(), options.connection_timeout);
    handle_connection(std::move(connection), folder);
  }
}

std::string folder_name_of(std::string_view path) {
  std::string_view last;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view part = path.substr(start, end - start);
    if (!part.empty() && part != ".") last = part;
    start = end + 1;
  }
  if (last.empty() || last == ".." || utf8_lossy(last) != last) return "프로젝트 폴더";
  return std::string(last);
}

std::string with_error(std::string_view prefix, int error_number) {
  return std::string(prefix) + describe_os_error(error_number);
}

}  // namespace

// --- request handling --------------------------------------------------------------------

RequestRoute route_request(std::string_view request) {
  RequestRoute route;
  const std::string text = utf8_lossy(request);
  std::string_view line = text;
  if (const size_t feed = line.find('\n'); feed != std::string_view::npos) {
    line = line.substr(0, feed);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  }
  auto [method, target] = first_two_words(line);
  if (method != "GET" && method != "HEAD") {
    route.status = 405;
    route.message = kOnlyGet;
    return route;
  }
  route.head = method == "HEAD";
  if (target.empty()) target = "/";
  target = target.substr(0, target.find('?'));
  while (!target.empty() && target.front() == '/') target.remove_prefix(1);
  std::string relative = utf8_lossy(percent_decode(target));
  if (relative.empty() || relative.back() == '/') relative += "index.html";
  if (leaves_folder(relative)) {
    route.status = 403;
    route.message = kOutsideFolder;
    return route;
  }
  if (is_blocked_project_path(relative) || !is_allowed_editable_file(relative)) {
    route.status = 403;
    route.message = kNotClassFile;
    return route;
  }
  route.relative_path = std::move(relative);
  return route;
}

void handle_connection(UniqueFd connection, const std::string& folder) {
  char buffer[kRequestBufferSize] = {};
  ssize_t got;
  do {
    got = ::recv(connection.get(), buffer, sizeof buffer, 0);
  } while (got < 0 && errno == EINTR);
  if (got <= 0) return;

  const RequestRoute route = route_request(std::string_view(buffer, static_cast<size_t>(got)));
  const bool send_body = !route.head;
  if (route.status != 200) {
    write_response(connection.get(), route.status, kTextPlain, route.message, send_body);
  } else {
    const std::string full_path = join_path(folder, route.relative_path);
    if (!is_regular_file(full_path)) {
      write_response(connection.get(), 404, kTextPlain, kNotFound, send_body);
    } else if (std::optional<std::string> content = read_whole_file(full_path)) {
      write_response(connection.get(), 200, content_type(full_path), *content, send_body);
    } else {
      write_response(connection.get(), 500, kTextPlain, kUnreadable, send_body);
    }
  }
}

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
  if (send_body) {
    // Room for the whole response in the send buffer lets this one thread go on to the
    // next connection while the system delivers the bytes to a client that reads slowly.
    const int room =
        static_cast<int>(std::min<size_t>(header.size() + body.size(), kMaxSendBuffer));
    int current = 0;
    socklen_t size = sizeof current;
    if (::getsockopt(connection, SOL_SOCKET, SO_SNDBUF, &current, &size) == 0 && current < room) {
      ::setsockopt(connection, SOL_SOCKET, SO_SNDBUF, &room, sizeof room);
    }
    send_parts(connection, {header, body});
  } else {
    send_parts(connection, {header});
  }
}

std::string_view content_type(std::string_view path) {
  struct Entry {
    std::string_view extension;
    std::string_view type;
  };
  static constexpr Entry kTypes[] = {
      {"html", "text/html; charset=utf-8"},
      {"htm", "text/html; charset=utf-8"},
      {"css", "text/css; charset=utf-8"},
      {"js", "application/javascript; charset=utf-8"},
      {"mjs", "application/javascript; charset=utf-8"},
      {"json", "application/json; charset=utf-8"},
      {"txt", "text/plain; charset=utf-8"},
      {"md", "text/markdown; charset=utf-8"},
      {"png", "image/png"},
      {"jpg", "image/jpeg"},
      {"jpeg", "image/jpeg"},
      {"gif", "image/gif"},
      {"svg", "image/svg+xml"},
      {"webp", "image/webp"},
      {"ico", "image/x-icon"},
      {"mp3", "audio/mpeg"},
      {"wav", "audio/wav"},
      {"mp4", "video/mp4"},
      {"webm", "video/webm"},
      {"woff", "font/woff"},
      {"woff2", "font/woff2"},
  };
  const std::string ext = extension(path);
  for (const Entry& entry : kTypes) {
    if (entry.extension == ext) return entry.type;
  }
  return "application/octet-stream";
}

// --- lifecycle ---------------------------------------------------------------------------

std::expected<ServerResponse, std::string> start_project_server(const std::string& folder_path,
                                                                ServerStore& store) {
  return start_project_server(folder_path, store, ServerOptions{});
}

std::expected<ServerResponse, std::string> start_project_server(const std::string& folder_path,
                                                                ServerStore& store,
                                                                const ServerOptions& options) {
  if (!is_directory(folder_path)) return std::unexpected("프로젝트 폴더를 찾을 수 없습니다.");
  if (!is_regular_file(join_path(folder_path, "index.html"))) {
    return std::unexpected("선택한 폴더 안에 index.html 파일이 없습니다.");
  }
  if (Status stopped = stop_existing_server(store); !stopped) {
    return std::unexpected(stopped.error());
  }

  // Close-on-exec everywhere: a browser started later must not inherit the listener and
  // keep the port open after the server has stopped.
  UniqueFd listener(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  if (!listener.valid() ||
      ::bind(listener.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener.get(), SOMAXCONN) != 0) {
    return std::unexpected(with_error("로컬 서버 포트를 열 수 없습니다: ", errno));
  }
  socklen_t length = sizeof address;
  if (::getsockname(listener.get(), reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    return std::unexpected(with_error("서버 주소를 읽을 수 없습니다: ", errno));
  }
  const std::uint16_t port = ntohs(address.sin_port);
  const int flags = ::fcntl(listener.get(), F_GETFL);
  if (flags < 0 || ::fcntl(listener.get(), F_SETFL, flags | O_NONBLOCK) != 0) {
    return std::unexpected(with_error("서버 준비 중 문제가 생겼습니다: ", errno));
  }

  int pair[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
    return std::unexpected(with_error("서버 준비 중 문제가 생겼습니다: ", errno));
  }
  UniqueFd stop_sender(pair[0]);
  UniqueFd stop_receiver(pair[1]);
  suppress_sigpipe(stop_sender.get());

  try {
    std::thread(run_accept_loop, std::move(listener), std::move(stop_receiver), folder_path,
                options)
        .detach();
  } catch (const std::system_error& failure) {
    return std::unexpected(with_error("로컬 서버를 시작할 수 없습니다: ", failure.code().value()));
  }

  ServerResponse response;
  response.port = port;
  response.url = "http://localhost:" + std::to_string(port) + "/index.html";
  response.folder_name = folder_name_of(folder_path);

  {
    std::optional<std::unique_lock<std::mutex>> lock = lock_store(store);
    if (!lock) {
      // Nobody could stop this server later: stop it now.
      send_stop(stop_sender);
      return std::unexpected(std::string(kStoreBroken));
    }
    store.running = RunningServer{std::move(stop_sender)};
  }

  if (Status opened = open_in_browser(response.url); !opened) {
    return std::unexpected(opened.error());
  }
  return response;
}

Status stop_existing_server(ServerStore& store) {
  std::optional<std::unique_lock<std::mutex>> lock = lock_store(store);
  if (!lock) return std::unexpected(std::string(kStoreBroken));
  std::optional<RunningServer> running = std::exchange(store.running, std::nullopt);
  if (running) send_stop(running->stop_sender);
  return {};
}

Status stop_project_server(ServerStore& store) { return stop_existing_server(store); }

Status open_project_url(const std::string& url) {
  const std::string_view prefix = std::string_view(url).substr(0, 17);
  if (prefix != "http://localhost:" && prefix != "http://127.0.0.1:") {
    return std::unexpected("톨라미 스쿨이 연 localhost 주소만 열 수 있습니다.");
  }
  return open_in_browser(url);
}

Status open_in_browser(const std::string& url) {
  std::string program = kUrlOpener;
  std::string argument = url;
  char* argv[] = {program.data(), argument.data(), nullptr};
  pid_t child = 0;
  const int failure = ::posix_spawnp(&child, program.c_str(), nullptr, nullptr, argv, environ);
  if (failure != 0) return std::unexpected(with_error("브라우저를 열 수 없습니다: ", failure));

  // The opener is not waited for, but its exit must still be collected or it stays a
  // zombie for the life of the application. A thread per child waits for that pid alone,
  // so no SIGCHLD handler of the toolkit is disturbed.
  try {
    std::thread([child] {
      int status;
      while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
      }
    }).detach();
  } catch (const std::system_error&) {
    // Without a thread the child is left to be collected at exit; opening still worked.
  }
  return {};
}

}  // namespace tolami
