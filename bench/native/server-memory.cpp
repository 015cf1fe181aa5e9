// The project server's memory with slow readers of a big video: eight clients each ask for
// the same 200 MB file and read it slowly (64 KiB every 100 ms) for a few seconds, as a
// browser's video element does while it plays. The server process's resident memory is
// sampled meanwhile; its peak (VmHWM) is printed with the figure before the readers came.
// A ninth client asks for index.html once a second during the run, to show whether the
// slow readers hold the others (the server has eight workers).
//   bench/native/server-memory.sh [--seconds N] [--megabytes N] [--readers N]
#include <atomic>
#include <cstring>
#include <mutex>

#include "server-common.h"

namespace {

using namespace std::chrono_literals;

// Writes `megabytes` MiB of incompressible bytes, one random MiB over and over.
void write_video(const bench::fs::path& path, int megabytes) {
  std::mt19937 random(20261217);
  const std::string block = bench::random_bytes(random, 1 << 20, false);
  std::ofstream out(path, std::ios::binary);
  for (int i = 0; i < megabytes; ++i) out.write(block.data(), static_cast<long>(block.size()));
}

// Asks for the video and reads it slowly until `stop`; returns the bytes received.
std::size_t slow_reader(std::uint16_t port, const std::atomic<bool>& stop) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // A small receive buffer, as a reader that is not keeping up has.
  const int small = 64 * 1024;
  setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  timeval limit{10, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  std::size_t received = 0;
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
    const std::string request = "GET /video.mp4 HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    if (send(fd, request.data(), request.size(), MSG_NOSIGNAL) ==
        static_cast<ssize_t>(request.size())) {
      char buffer[64 * 1024];
      while (!stop) {
        const ssize_t got = recv(fd, buffer, sizeof buffer, 0);
        if (got <= 0) break;
        received += static_cast<std::size_t>(got);
        std::this_thread::sleep_for(100ms);
      }
    }
  }
  close(fd);
  return received;
}

}  // namespace

int main(int argc, char** argv) {
  int seconds = 8;
  int megabytes = 200;
  int readers = 8;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (!std::strcmp(argv[i], "--seconds")) seconds = std::atoi(argv[i + 1]);
    if (!std::strcmp(argv[i], "--megabytes")) megabytes = std::atoi(argv[i + 1]);
    if (!std::strcmp(argv[i], "--readers")) readers = std::atoi(argv[i + 1]);
  }

  const bench::fs::path scratch = bench::make_scratch("server-memory");
  const bench::fs::path folder = scratch / "project";
  bench::fs::create_directories(folder);
  std::ofstream(folder / "index.html") << "<!doctype html><video src=\"video.mp4\"></video>\n";
  write_video(folder / "video.mp4", megabytes);
  bench::Child server = bench::start_project_server_process(folder, scratch);
  if (server.port == 0 || !bench::wait_for_port(server.port)) {
    std::fprintf(stderr, "server did not start\n");
    return 2;
  }
  const long before = bench::status_field_kb(server.pid, "VmRSS");
  std::printf("server pid %d; %d readers of a %d MB video for %d s\n", server.pid, readers,
              megabytes, seconds);

  std::atomic<bool> stop{false};
  std::atomic<long> sampled_peak{0};
  std::thread sampler([&] {
    while (!stop) {
      const long rss = bench::status_field_kb(server.pid, "VmRSS");
      if (rss > sampled_peak) sampled_peak = rss;
      std::this_thread::sleep_for(50ms);
    }
  });
  std::vector<std::size_t> received(static_cast<std::size_t>(readers), 0);
  std::vector<std::thread> threads;
  for (int r = 0; r < readers; ++r) {
    threads.emplace_back(
        [&, r] { received[static_cast<std::size_t>(r)] = slow_reader(server.port, stop); });
  }
  // The others: index.html once a second, each with 2 s to be answered.
  std::vector<double> others_ms;
  int others_unanswered = 0;
  const std::string index = "<!doctype html><video src=\"video.mp4\"></video>\n";
  const auto began = bench::Clock::now();
  std::this_thread::sleep_for(500ms);  // the readers are being served
  while (bench::Clock::now() - began < std::chrono::seconds(seconds)) {
    const auto asked = bench::Clock::now();
    const bench::Reply reply = bench::http_get(server.port, "index.html", 2s);
    if (reply.status == 200 && reply.body == index) {
      others_ms.push_back(
          std::chrono::duration<double, std::milli>(bench::Clock::now() - asked).count());
    } else {
      ++others_unanswered;
    }
    std::this_thread::sleep_until(asked + 1s);
  }
  stop = true;
  for (std::thread& thread : threads) thread.join();
  sampler.join();

  std::size_t total = 0;
  for (std::size_t bytes : received) total += bytes;
  std::printf("VmRSS before the readers %ld kB; peak VmRSS sampled %ld kB; VmHWM %ld kB\n", before,
              sampled_peak.load(), bench::status_field_kb(server.pid, "VmHWM"));
  std::printf("the readers received %.1f MB in all\n", static_cast<double>(total) / 1e6);
  std::printf("index.html meanwhile: %zu answered within 2 s (median %.1f ms), %d not\n",
              others_ms.size(), bench::median(others_ms), others_unanswered);
  bench::stop_child(server);
  std::error_code ignored;
  bench::fs::remove_all(scratch, ignored);
  return 0;
}
