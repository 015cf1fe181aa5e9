// Load run for the project server: rounds of 200 concurrent clients, each fetching files one
// connection at a time, while a few slow clients connect and stay silent or trickle their
// request a byte at a time. Every well-formed request must be answered with the file's exact
// bytes; the server process's resident memory and open descriptors are printed per round.
//   bench/native/server-load.sh [--rounds N] [--requests-per-client N]
#include <atomic>
#include <cstring>
#include <mutex>

#include "server-common.h"

namespace {

using namespace std::chrono_literals;

// Connects and says nothing until the server gives up on it (its receive timeout).
void silent_client(std::uint16_t port, std::atomic<int>& closed_by_server) {
  const int fd = bench::connect_loopback(port, 60s);
  if (fd < 0) return;
  char byte;
  if (recv(fd, &byte, 1, 0) == 0) ++closed_by_server;
  close(fd);
}

// Sends a request one byte every 100 ms; the server answers what its one read delivered.
void trickle_client(std::uint16_t port, std::atomic<int>& answered) {
  const int fd = bench::connect_loopback(port, 60s);
  if (fd < 0) return;
  const std::string request = "GET /index.html HTTP/1.1\r\n\r\n";
  for (char c : request) {
    if (send(fd, &c, 1, MSG_NOSIGNAL) != 1) break;
    std::this_thread::sleep_for(100ms);
  }
  char buffer[4096];
  if (recv(fd, buffer, sizeof buffer, 0) > 0) ++answered;
  close(fd);
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 4;
  int per_client = 10;
  const int clients = 200;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (!std::strcmp(argv[i], "--rounds")) rounds = std::atoi(argv[i + 1]);
    if (!std::strcmp(argv[i], "--requests-per-client")) per_client = std::atoi(argv[i + 1]);
  }

  const bench::fs::path scratch = bench::make_scratch("server-load");
  const bench::fs::path folder = scratch / "project";
  const std::vector<bench::Asset> assets = bench::generate_project(folder);
  bench::Child server = bench::start_project_server_process(folder, scratch);
  if (server.port == 0 || !bench::wait_for_port(server.port)) {
    std::fprintf(stderr, "server did not start\n");
    return 2;
  }
  std::printf("server pid %d on port %u; %d rounds x %d clients x %d requests\n", server.pid,
              server.port, rounds, clients, per_client);
  std::printf("before: VmRSS %ld kB, %ld fds\n", bench::status_field_kb(server.pid, "VmRSS"),
              bench::open_fd_count(server.pid));

  long total_ok = 0, total_failed = 0;
  for (int round = 0; round < rounds; ++round) {
    std::atomic<int> ok{0}, failed{0}, silent_closed{0}, trickle_answered{0};
    std::mutex report;
    const auto started = bench::Clock::now();
    std::vector<std::thread> threads;
    for (int s = 0; s < 3; ++s)
      threads.emplace_back(silent_client, server.port, std::ref(silent_closed));
    for (int s = 0; s < 2; ++s) {
      threads.emplace_back(trickle_client, server.port, std::ref(trickle_answered));
    }
    for (int c = 0; c < clients; ++c) {
      threads.emplace_back([&, c] {
        for (int r = 0; r < per_client; ++r) {
          const bench::Asset& asset = assets[(c * 7 + r * 13 + round) % assets.size()];
          const bench::Reply reply = bench::http_get(server.port, asset.path, 60s);
          if (reply.status == 200 && reply.body == asset.content) {
            ++ok;
          } else {
            ++failed;
            std::lock_guard<std::mutex> lock(report);
            std::fprintf(stderr, "  lost: %s -> status %d, %zu of %zu bytes\n", asset.path.c_str(),
                         reply.status, reply.body.size(), asset.content.size());
          }
        }
      });
    }
    for (std::thread& thread : threads) thread.join();
    const double seconds = std::chrono::duration<double>(bench::Clock::now() - started).count();
    total_ok += ok;
    total_failed += failed;
    std::printf(
        "round %d: %d answered, %d lost, %.1f s (%.0f req/s); silent clients closed %d/3, "
        "trickle clients answered %d/2; VmRSS %ld kB, %ld fds\n",
        round + 1, ok.load(), failed.load(), seconds, (ok + failed) / seconds, silent_closed.load(),
        trickle_answered.load(), bench::status_field_kb(server.pid, "VmRSS"),
        bench::open_fd_count(server.pid));
    std::fflush(stdout);
  }
  std::printf("total: %ld answered, %ld lost\n", total_ok, total_failed);
  bench::stop_child(server);
  std::error_code ignored;
  bench::fs::remove_all(scratch, ignored);
  return total_failed == 0 ? 0 : 1;
}
