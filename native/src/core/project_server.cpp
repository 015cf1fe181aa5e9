#include "project_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <condition_variable>
#include <deque>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "browser_opener.h"
#include "messages.h"
#include "server_connection.h"
#include "utf8.h"

namespace tolami {
namespace {

constexpr int kIdlePollMs = 40;
// Enough workers that a few silent clients leave the browser's own requests flowing; the
// queue bound leaves further connections in the listener's backlog.
constexpr size_t kWorkerCount = 8;
constexpr size_t kMaxWaitingConnections = 256;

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

// Accepted connections block, bounded by the timeout: a request still on its way is
// waited for, a full send buffer does not cut the response short, and a silent client
// cannot hold its worker longer than the timeout.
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

// Accepted connections on their way from the accepting thread to the workers.
class ConnectionQueue {
 public:
  bool has_room() {
    std::lock_guard lock(mutex_);
    return waiting_.size() < kMaxWaitingConnections;
  }

  void push(UniqueFd connection) {
    {
      std::lock_guard lock(mutex_);
      waiting_.push_back(std::move(connection));
    }
    ready_.notify_one();
  }

  // The next connection, or an invalid one once the queue is closed.
  UniqueFd pop() {
    std::unique_lock lock(mutex_);
    ready_.wait(lock, [&] { return closed_ || !waiting_.empty(); });
    if (closed_) return {};
    UniqueFd connection = std::move(waiting_.front());
    waiting_.pop_front();
    return connection;
  }

  // Ends the workers' waiting; connections not yet taken are closed unanswered, as those
  // still in the listener's backlog are.
  void close() {
    {
      std::lock_guard lock(mutex_);
      closed_ = true;
      waiting_.clear();
    }
    ready_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<UniqueFd> waiting_;
  bool closed_ = false;
};

// Starts up to kWorkerCount workers; fewer (even none) when the system refuses threads.
std::vector<std::thread> start_workers(ConnectionQueue& queue, const std::string& folder) {
  std::vector<std::thread> workers;
  try {
    while (workers.size() < kWorkerCount) {
      workers.emplace_back([&queue, &folder] {
        for (UniqueFd connection = queue.pop(); connection.valid(); connection = queue.pop()) {
          handle_connection(std::move(connection), folder);
        }
      });
    }
  } catch (const std::system_error&) {
  }
  return workers;
}

// Waits for connections or the stop signal. Only a received signal ends the loop: when
// the sending end is gone without one, the channel is simply no longer watched.
void accept_until_stopped(int listener, int stop_receiver, ConnectionQueue& queue,
                          const std::string& folder, bool have_workers,
                          const ServerOptions& options) {
  pollfd watched[2] = {{listener, POLLIN, 0}, {stop_receiver, POLLIN, 0}};
  for (;;) {
    // With every slot taken, connections wait in the backlog until a worker is free.
    const bool room = !have_workers || queue.has_room();
    watched[0].fd = room ? listener : -1;
    const int ready = ::poll(watched, 2, kIdlePollMs);
    if (ready < 0 && errno != EINTR) return;
    if (ready <= 0) continue;
    if (watched[1].revents != 0) {
      char signal;
      const ssize_t got = ::recv(stop_receiver, &signal, 1, MSG_DONTWAIT);
      if (got > 0) return;
      if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
        watched[1].fd = -1;  // no signal can come any more
      }
    }
    if (!room || watched[0].revents == 0) continue;
    UniqueFd connection = accept_connection(listener);
    if (!connection.valid()) {
      // Gone between poll and accept, interrupted, or reset by the client while queued:
      // none of these is the listener's fault.
      if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR || errno == ECONNABORTED) {
        continue;
      }
      return;
    }
    prepare_connection(connection.get(), options.connection_timeout);
    if (have_workers) {
      queue.push(std::move(connection));
    } else {
      handle_connection(std::move(connection), folder);
    }
  }
}

// The server thread: accepts until stopped, then closes the listener at once (the port is
// free while the workers finish the connections they hold) and waits for the workers.
void run_server(UniqueFd listener, UniqueFd stop_receiver, std::string folder,
                ServerOptions options) {
  ConnectionQueue queue;
  std::vector<std::thread> workers = start_workers(queue, folder);
  accept_until_stopped(listener.get(), stop_receiver.get(), queue, folder, !workers.empty(),
                       options);
  listener = UniqueFd();
  queue.close();
  for (std::thread& worker : workers) worker.join();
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
  if (last.empty() || last == ".." || !is_valid_utf8(last)) {
    return std::string(messages::kUnnamedFolder);
  }
  return std::string(last);
}

}  // namespace

std::expected<ServerResponse, std::string> start_project_server(const std::string& folder_path,
                                                                ServerStore& store) {
  return start_project_server(folder_path, store, ServerOptions{});
}

std::expected<ServerResponse, std::string> start_project_server(const std::string& folder_path,
                                                                ServerStore& store,
                                                                const ServerOptions& options) {
  auto root = open_folder(folder_path);
  if (!root) return std::unexpected(std::string(messages::kFolderNotFound));
  // As the server will answer it: a link named index.html counts only when it stays inside.
  if (!regular_file_size(*root, "index.html")) {
    return std::unexpected(std::string(messages::kNoIndexHtml));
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
    return os_failure(messages::kPortNotOpened, errno);
  }
  socklen_t length = sizeof address;
  if (::getsockname(listener.get(), reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    return os_failure(messages::kAddressUnreadable, errno);
  }
  const std::uint16_t port = ntohs(address.sin_port);
  const int flags = ::fcntl(listener.get(), F_GETFL);
  if (flags < 0 || ::fcntl(listener.get(), F_SETFL, flags | O_NONBLOCK) != 0) {
    return os_failure(messages::kServerSetupFailed, errno);
  }

  int pair[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
    return os_failure(messages::kServerSetupFailed, errno);
  }
  UniqueFd stop_sender(pair[0]);
  UniqueFd stop_receiver(pair[1]);
  suppress_sigpipe(stop_sender.get());

  try {
    std::thread(run_server, std::move(listener), std::move(stop_receiver), folder_path, options)
        .detach();
  } catch (const std::system_error& failure) {
    return os_failure(messages::kServerNotStarted, failure.code().value());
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
      return std::unexpected(std::string(messages::kServerStoreBroken));
    }
    store.running = RunningServer{std::move(stop_sender), port};
  }

  if (Status opened = open_in_browser(response.url); !opened) {
    return std::unexpected(opened.error());
  }
  return response;
}

Status stop_existing_server(ServerStore& store) {
  std::optional<std::unique_lock<std::mutex>> lock = lock_store(store);
  if (!lock) return std::unexpected(std::string(messages::kServerStoreBroken));
  std::optional<RunningServer> running = std::exchange(store.running, std::nullopt);
  if (running) send_stop(running->stop_sender);
  return {};
}

Status stop_project_server(ServerStore& store) { return stop_existing_server(store); }

std::optional<std::uint16_t> running_server_port(ServerStore& store) {
  std::optional<std::unique_lock<std::mutex>> lock = lock_store(store);
  if (!lock || !store.running) return std::nullopt;
  return store.running->port;
}

}  // namespace tolami
