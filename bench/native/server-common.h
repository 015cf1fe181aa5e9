// Shared pieces of the project-server benchmark and load run: a generated project, a
// one-request-per-connection HTTP client, and the server run in a child process.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "project_server.h"

namespace bench {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// A generated file as written to disk; content is kept in memory so that each reply body can be
// compared with it byte for byte.
struct Asset {
  std::string path;  // relative, "/"-separated
  std::string content;
};

inline std::string random_bytes(std::mt19937& random, size_t size, bool text) {
  std::string bytes(size, '\0');
  const char* letters = "abcdefghijklmnopqrstuvwxyz {};:.#\n";
  for (char& c : bytes) {
    c = text ? letters[random() % 35] : static_cast<char>(random() & 0xFF);
  }
  return bytes;
}

// index.html plus 40 assets of mixed types and sizes (about 2.3 MB in all).
inline std::vector<Asset> generate_project(const fs::path& folder) {
  // The seed is fixed and the draws happen in one order, so each run gets the same sizes and
  // bytes. Adding or reordering a draw changes everything generated after it.
  std::mt19937 random(20261215);
  std::vector<Asset> assets;
  struct Kind {
    const char* folder;
    const char* extension;
    int count;
    size_t min_size, max_size;
    bool text;
  };
  const Kind kinds[] = {
      {"css", "css", 8, 2'000, 20'000, true},       {"js", "js", 10, 5'000, 60'000, true},
      {"img", "png", 8, 10'000, 200'000, false},    {"img", "svg", 4, 1'000, 4'000, true},
      {"data", "json", 4, 500, 8'000, true},        {"fonts", "woff2", 2, 30'000, 50'000, false},
      {"sound", "mp3", 2, 200'000, 400'000, false}, {"img", "webp", 2, 20'000, 60'000, false},
  };
  std::string index = "<!doctype html>\n<html><head><meta charset=\"utf-8\">\n";
  for (const Kind& kind : kinds) {
    for (int i = 0; i < kind.count; ++i) {
      // The upper bound is exclusive: a css file gets 2'000 to 19'999 bytes. max_size must stay
      // above min_size, or the modulo divides by zero.
      const size_t size = kind.min_size + random() % (kind.max_size - kind.min_size);
      const std::string path =
          std::string(kind.folder) + "/asset" + std::to_string(i) + "." + kind.extension;
      assets.push_back({path, random_bytes(random, size, kind.text)});
      index += "<link rel=\"preload\" href=\"" + path + "\">\n";
    }
  }
  index += "</head><body>" + random_bytes(random, 3000, true) + "</body></html>\n";
  // The index goes first, ahead of the 40 assets it links to, so assets[0] is index.html and the
  // list holds 41 entries.
  assets.insert(assets.begin(), {"index.html", index});
  for (const Asset& asset : assets) {
    fs::create_directories((folder / asset.path).parent_path());
    // The temporary stream closes at the end of the statement, so the file is flushed before a
    // server is started on the folder.
    std::ofstream(folder / asset.path, std::ios::binary) << asset.content;
  }
  return assets;
}

// Returns a connected blocking socket that the caller must close, or -1 with nothing left open.
inline int connect_loopback(std::uint16_t port, std::chrono::milliseconds timeout) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  // Splits milliseconds into seconds and microseconds: 1500 ms becomes 1 s and 500'000 us. The
  // limits are set before connect because on Linux the send timeout bounds connect as well.
  timeval limit{static_cast<time_t>(timeout.count() / 1000),
                static_cast<suseconds_t>(timeout.count() % 1000 * 1000)};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// A status of 0 means that no usable HTTP reply came: the connection or the send failed, or the
// headers never ended.
struct Reply {
  int status = 0;
  std::string body;
};

// One GET on a fresh connection that asks to be closed afterwards, as a browser's request
// to a server that closes every connection is.
inline Reply http_get(std::uint16_t port, const std::string& path,
                      std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
  Reply reply;
  const int fd = connect_loopback(port, timeout);
  if (fd < 0) return reply;
  const std::string request =
      "GET /" + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + "Connection: close\r\n\r\n";
  // MSG_NOSIGNAL turns a connection closed by the server into an error return; otherwise SIGPIPE
  // would end the whole process. A partial send counts as a failure.
  if (send(fd, request.data(), request.size(), MSG_NOSIGNAL) !=
      static_cast<ssize_t>(request.size())) {
    close(fd);
    return reply;
  }
  std::string received;
  char buffer[65536];
  // Reads until the server closes, an error occurs or one recv waits longer than the timeout. The
  // limit is per call, not for the whole reply. Whatever arrived is still parsed, so a cut-off
  // body can come back with status 200 and only comparing the content reveals it.
  for (ssize_t got; (got = recv(fd, buffer, sizeof buffer, 0)) > 0;) {
    received.append(buffer, static_cast<size_t>(got));
  }
  close(fd);
  const size_t end = received.find("\r\n\r\n");
  if (end == std::string::npos || received.compare(0, 5, "HTTP/") != 0) return reply;
  // In "HTTP/1.1 200 OK" the first space is at index 8, so atoi starts at 9 and stops after 200.
  reply.status = std::atoi(received.c_str() + received.find(' ') + 1);
  reply.body = received.substr(end + 4);
  return reply;
}

// Polls until something accepts a connection. A refused connection returns at once, so 200
// attempts 25 ms apart give a server about 5 seconds to start.
inline bool wait_for_port(std::uint16_t port) {
  for (int attempt = 0; attempt < 200; ++attempt) {
    const int fd = connect_loopback(port, std::chrono::milliseconds(500));
    if (fd >= 0) {
      close(fd);
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  return false;
}

// A port that was free a moment ago, for servers that want one on their command line.
inline std::uint16_t free_port() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  // sin_port is still 0 here, which asks the kernel to choose a free port; getsockname then reads
  // the choice back.
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  close(fd);
  return ntohs(address.sin_port);
}

// A pid of -1 means there is no process to stop, and port 0 means the server did not start.
struct Child {
  pid_t pid = -1;
  std::uint16_t port = 0;
};

// Runs the project server for `folder` in a child process, with a PATH whose URL opener
// does nothing, so no browser opens. Call before starting any thread.
inline Child start_project_server_process(const fs::path& folder, const fs::path& scratch) {
  const fs::path bin = scratch / "bin";
  fs::create_directories(bin);
  std::ofstream(bin / "xdg-open") << "#!/bin/sh\nexit 0\n";
  fs::permissions(bin / "xdg-open", fs::perms::owner_all);
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) std::exit(2);
  Child child;
  child.pid = fork();
  if (child.pid == 0) {
    close(pipe_fds[0]);
    // Replaces the PATH in the child only; the parent keeps its own, which it needs to find other
    // programs.
    setenv("PATH", bin.c_str(), 1);
    tolami::ServerStore store;
    auto started = tolami::start_project_server(folder.string(), store);
    // Port 0 tells the parent that the start failed. The child stays alive in the loop below even
    // then, until stop_child ends it.
    const std::uint16_t port = started ? started->port : 0;
    if (!started) std::fprintf(stderr, "server: %s\n", started.error().c_str());
    if (write(pipe_fds[1], &port, sizeof port) != sizeof port) _exit(2);
    // Never leaving this scope keeps store and started alive for as long as the server runs.
    for (;;) pause();
  }
  // The parent must drop its own write end before reading. Otherwise a child that died without
  // writing would leave the read waiting forever instead of returning 0 bytes, which becomes port
  // 0.
  close(pipe_fds[1]);
  if (read(pipe_fds[0], &child.port, sizeof child.port) != sizeof child.port) child.port = 0;
  close(pipe_fds[0]);
  return child;
}

// Waits for the process to exit, so no zombie remains. Resetting pid makes a second call do
// nothing, and the check above 0 matters because kill with -1 would signal every process it may
// reach.
inline void stop_child(Child& child) {
  if (child.pid > 0) {
    kill(child.pid, SIGTERM);
    waitpid(child.pid, nullptr, 0);
    child.pid = -1;
  }
}

inline long status_field_kb(pid_t pid, const std::string& field) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    // Matches only at the start of the line. For "VmRSS:   1234 kB" the number is read from index
    // 6, just past the colon; atol skips the blanks and stops at the unit. The result is -1 if the
    // process is gone or lacks the field.
    if (line.rfind(field + ":", 0) == 0) return std::atol(line.c_str() + field.size() + 1);
  }
  return -1;
}

inline long open_fd_count(pid_t pid) {
  long count = 0;
  std::error_code error;
  // The error_code forms end the count instead of throwing when the process exits meanwhile; a
  // folder that can't be opened gives 0.
  for (auto it = fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error);
       !error && it != fs::directory_iterator(); it.increment(error)) {
    ++count;
  }
  return count;
}

// Takes a copy, so sorting leaves the caller's order alone. An even count averages the middle two:
// 1, 2, 3, 4 gives 2.5.
inline double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t mid = values.size() / 2;
  return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

inline fs::path make_scratch(const char* name) {
  std::string pattern = (fs::temp_directory_path() / (std::string(name) + "-XXXXXX")).string();
  if (!mkdtemp(pattern.data())) std::exit(2);
  // mkdtemp creates the folder for its owner only. Others need read and search rights because
  // nginx started as root serves the project from a worker running as nobody.
  fs::permissions(pattern, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec);
  return pattern;
}

}  // namespace bench
