// Benchmark of the project server against python3 -m http.server and nginx, each serving
// the same generated project (index.html + 40 assets) on 127.0.0.1, measured in turn:
//   (a) latency of sequential GETs (one connection per request), median and p90;
//   (b) time to fetch all 41 files over 6 parallel connections, repeated, median.
// Every body is checked against the file. Prints the figures and the ratios.
//   bench/native/server.sh [--passes N] [--sequential N] [--batches N]
#include <fcntl.h>

#include <atomic>
#include <cstring>
#include <map>

#include "server-common.h"

namespace {

using namespace std::chrono_literals;

// One measured server with its results. The samples and the count of wrong replies accumulate over
// all passes and are only summarised at the end.
struct Server {
  Server(std::string name, bench::Child process) : name(std::move(name)), process(process) {}
  std::string name;
  bench::Child process;
  std::vector<double> latencies_ms;  // (a)
  std::vector<double> batches_ms;    // (b)
  long wrong = 0;
};

// Returns at once, before it is known whether the program could be run; callers find out through
// wait_for_port. Output goes to /dev/null so that server logs don't mix with the figures.
pid_t spawn(const std::vector<std::string>& command) {
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 1);
    dup2(null, 2);
    std::vector<char*> argv;
    for (const std::string& part : command) argv.push_back(const_cast<char*>(part.c_str()));
    // execvp finds the end of the arguments by this null pointer.
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    // Reached only if execvp failed. _exit skips the stdio flush, so output the parent had
    // buffered before the fork isn't printed twice.
    _exit(127);
  }
  return pid;
}

bench::Child start_python(const bench::fs::path& folder) {
  bench::Child child;
  child.port = bench::free_port();
  child.pid = spawn({"python3", "-m", "http.server", std::to_string(child.port), "--bind",
                     "127.0.0.1", "--directory", folder.string()});
  return child;
}

bench::Child start_nginx(const bench::fs::path& folder, const bench::fs::path& scratch) {
  bench::Child child;
  const bench::fs::path prefix = scratch / "nginx";
  bench::fs::create_directories(prefix / "logs");
  child.port = bench::free_port();
  std::ofstream config(prefix / "nginx.conf");
  // The user directive has effect only when the master runs as root, so it is written only then.
  if (geteuid() == 0) config << "user nobody nogroup;\n";
  // With daemon off the master stays the process that spawn started, so stop_child signals and
  // reaps the right pid. As a daemon it would fork away from it.
  config << "worker_processes 1;\ndaemon off;\npid " << (prefix / "nginx.pid").string()
         << ";\nerror_log " << (prefix / "logs" / "error.log").string()
         << ";\nevents { worker_connections 1024; }\nhttp {\n  access_log off;\n"
         << "  sendfile on;\n  types { text/html html; text/css css; "
         << "application/javascript js; application/json json; image/png png; "
         << "image/svg+xml svg; image/webp webp; font/woff2 woff2; audio/mpeg mp3; }\n"
         << "  server { listen 127.0.0.1:" << child.port << "; root " << folder.string()
         << "; }\n}\n";
  // Flushes the configuration to disk before nginx is started to read it.
  config.close();
  child.pid = spawn({"nginx", "-p", prefix.string(), "-c", (prefix / "nginx.conf").string()});
  return child;
}

// Walks the files in order and wraps around: 2000 requests over 41 files are 48 full rounds plus
// the first 32 files again. The time covers connecting through parsing the reply, while the body
// comparison falls outside it.
void measure_sequential(Server& server, const std::vector<bench::Asset>& assets, int count) {
  for (int i = 0; i < count; ++i) {
    const bench::Asset& asset = assets[static_cast<size_t>(i) % assets.size()];
    const auto start = bench::Clock::now();
    const bench::Reply reply = bench::http_get(server.process.port, asset.path);
    const double ms =
        std::chrono::duration<double, std::milli>(bench::Clock::now() - start).count();
    server.latencies_ms.push_back(ms);
    if (reply.status != 200 || reply.body != asset.content) ++server.wrong;
  }
}

// Six threads share one counter, so whichever is free takes the next file and each file is fetched
// exactly once. The time runs from before the first thread starts to the last join, so it includes
// thread start-up and the body comparisons.
void measure_batch(Server& server, const std::vector<bench::Asset>& assets) {
  std::atomic<size_t> next{0};
  std::atomic<long> wrong{0};
  const auto start = bench::Clock::now();
  std::vector<std::thread> connections;
  for (int c = 0; c < 6; ++c) {
    connections.emplace_back([&] {
      for (size_t i; (i = next++) < assets.size();) {
        const bench::Reply reply = bench::http_get(server.process.port, assets[i].path);
        if (reply.status != 200 || reply.body != assets[i].content) ++wrong;
      }
    });
  }
  for (std::thread& connection : connections) connection.join();
  server.batches_ms.push_back(
      std::chrono::duration<double, std::milli>(bench::Clock::now() - start).count());
  // The threads count in a local atomic because server.wrong is a plain long; it is added once
  // they have all joined.
  server.wrong += wrong;
}

double percentile(std::vector<double> values, double share) {
  std::sort(values.begin(), values.end());
  // Rounds the rank down without interpolating: for 6000 values and a share of 0.9, 0.9 * 5999 =
  // 5399.1 picks index 5399. The empty check also keeps size() - 1 from wrapping around.
  return values.empty() ? 0 : values[static_cast<size_t>(share * (values.size() - 1))];
}

}  // namespace

int main(int argc, char** argv) {
  int passes = 3, sequential = 2000, batches = 20;
  // Arguments are read as name and value pairs; unknown names are skipped with their value, and a
  // last name without a value is ignored.
  for (int i = 1; i + 1 < argc; i += 2) {
    if (!std::strcmp(argv[i], "--passes")) passes = std::atoi(argv[i + 1]);
    if (!std::strcmp(argv[i], "--sequential")) sequential = std::atoi(argv[i + 1]);
    if (!std::strcmp(argv[i], "--batches")) batches = std::atoi(argv[i + 1]);
  }
  const bench::fs::path scratch = bench::make_scratch("server-bench");
  const bench::fs::path folder = scratch / "project";
  const std::vector<bench::Asset> assets = bench::generate_project(folder);
  size_t total_bytes = 0;
  for (const bench::Asset& asset : assets) total_bytes += asset.content.size();

  std::vector<Server> servers;
  // The project server comes first because its child runs on from a plain fork, which has to
  // happen before any thread exists. The ratios below also rely on this order: project server 0,
  // python 1, nginx 2.
  servers.emplace_back("project server", bench::start_project_server_process(folder, scratch));
  servers.emplace_back("python http.server", start_python(folder));
  const bool have_nginx = std::system("command -v nginx > /dev/null 2>&1") == 0;
  if (have_nginx) servers.emplace_back("nginx (1 worker)", start_nginx(folder, scratch));
  for (Server& server : servers) {
    if (server.process.port == 0 || !bench::wait_for_port(server.process.port)) {
      std::fprintf(stderr, "%s did not start\n", server.name.c_str());
      // One failed start ends the run, so the servers already running are stopped as well.
      for (Server& other : servers) bench::stop_child(other.process);
      return 2;
    }
  }

  std::printf("project: %zu files, %zu bytes; %d passes of %d sequential GETs and %d batches\n",
              assets.size(), total_bytes, passes, sequential, batches);
  for (int pass = 0; pass < passes; ++pass) {
    // Servers take turns within each pass, so a slow spell of the machine is less likely to fall
    // on one of them alone.
    for (Server& server : servers) {
      measure_sequential(server, assets, 50);  // warm-up, not kept
      // Cuts the 50 warm-up samples off the tail and keeps those of earlier passes; the number
      // must match the call above. Wrong replies during warm-up still count.
      server.latencies_ms.resize(server.latencies_ms.size() - 50);
      measure_sequential(server, assets, sequential);
      for (int b = 0; b < batches; ++b) measure_batch(server, assets);
    }
  }

  std::printf("\n%-20s %14s %14s %18s %8s\n", "server", "(a) median ms", "(a) p90 ms",
              "(b) 41 files ms", "wrong");
  for (const Server& server : servers) {
    std::printf("%-20s %14.3f %14.3f %18.2f %8ld\n", server.name.c_str(),
                bench::median(server.latencies_ms), percentile(server.latencies_ms, 0.9),
                bench::median(server.batches_ms), server.wrong);
  }
  const Server& ours = servers[0];
  const Server& python = servers[1];
  // Python's time is divided by the project server's, so higher is better: 3 ms against 1 ms
  // prints 3.00x. The nginx ratio below is the other way up, so there lower is better.
  std::printf("\npython / project server: (a) %.2fx  (b) %.2fx   (target: at least 3x)\n",
              bench::median(python.latencies_ms) / bench::median(ours.latencies_ms),
              bench::median(python.batches_ms) / bench::median(ours.batches_ms));
  if (have_nginx) {
    const Server& nginx = servers[2];
    std::printf("project server / nginx: (a) %.2fx  (b) %.2fx   (target for (a): at most 1.5x)\n",
                bench::median(ours.latencies_ms) / bench::median(nginx.latencies_ms),
                bench::median(ours.batches_ms) / bench::median(nginx.batches_ms));
  } else {
    std::printf("nginx not installed: no nginx figures\n");
  }

  long wrong = 0;
  for (Server& server : servers) {
    wrong += server.wrong;
    // The servers are stopped before the folder they serve from is removed.
    bench::stop_child(server.process);
  }
  std::error_code ignored;
  // With the error_code form a failed removal doesn't throw, so the exit status still depends only
  // on whether all replies matched, not on the speed targets.
  bench::fs::remove_all(scratch, ignored);
  return wrong == 0 ? 0 : 1;
}
