// Measures list_project_files and its JSON text on a generated project of ~1,000 text files
// and ~50 images (~60 MB), against only reading the same files in the same run.
//
// Run: bench/native/list.sh [--rounds N] [--keep DIR]   (prints figures; not a test)
#include <fcntl.h>
#include <malloc.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "project_bundle.h"
#include "project_files.h"
#include "project_json.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kTextFiles = 1000;
constexpr int kImages = 50;
constexpr size_t kTextBytes = 30 * 1000;    // average size of a text file
constexpr size_t kImageBytes = 600 * 1000;  // average size of an image

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// CPU time of this thread (user and system), which the other processes of a busy machine do
// not inflate the way they inflate wall time.
double thread_cpu_seconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return now.tv_sec + now.tv_nsec * 1e-9;
}

// Wall and CPU seconds of one step.
struct Timing {
  double wall = 0;
  double cpu = 0;
};

class Stopwatch {
 public:
  Stopwatch() : wall_(Clock::now()), cpu_(thread_cpu_seconds()) {}
  Timing elapsed() const { return {seconds_since(wall_), thread_cpu_seconds() - cpu_}; }

 private:
  Clock::time_point wall_;
  double cpu_;
};

double current_rss_bytes() {
  long pages = 0, resident = 0;
  if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(statm);
  }
  return static_cast<double>(resident) * ::sysconf(_SC_PAGESIZE);
}

double peak_rss_bytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss * 1024.0;  // kibibytes on Linux
}

void write_file(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) {
    std::perror(path.c_str());
    std::exit(1);
  }
  std::fclose(file);
}

// Text of printable ASCII with line breaks, like source files; images of random bytes,
// like compressed image data. Also a few files the listing skips.
std::vector<fs::path> generate_project(const fs::path& root) {
  std::mt19937_64 random(42);
  std::vector<fs::path> listed;
  const char* kinds[] = {"html", "css", "js", "json", "md"};
  std::string bytes;
  for (int i = 0; i < kTextFiles; ++i) {
    const size_t size = kTextBytes / 2 + random() % kTextBytes;
    bytes.resize(size);
    for (char& c : bytes) {
      const unsigned value = random() % 100;
      c = value < 3 ? '\n' : static_cast<char>(' ' + value % 95);
    }
    fs::path path = root / ("part" + std::to_string(i % 20)) /
                    ("file" + std::to_string(i) + "." + kinds[i % 5]);
    write_file(path, bytes);
    listed.push_back(path);
  }
  for (int i = 0; i < kImages; ++i) {
    const size_t size = kImageBytes / 2 + random() % kImageBytes;
    bytes.resize(size);
    for (char& c : bytes) c = static_cast<char>(random());
    fs::path path = root / "img" / ("picture" + std::to_string(i) + (i % 2 ? ".png" : ".jpg"));
    write_file(path, bytes);
    listed.push_back(path);
  }
  write_file(root / "node_modules" / "lib" / "index.js", std::string(1 << 20, 'x'));
  write_file(root / "notes.docx", std::string(1 << 16, 'x'));
  return listed;
}

// The peer: open and read every listed file into memory, nothing else.
size_t read_only(const std::vector<fs::path>& paths) {
  size_t total = 0;
  std::vector<std::string> contents;
  contents.reserve(paths.size());
  for (const fs::path& path : paths) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat info {};
    ::fstat(fd, &info);
    std::string& bytes = contents.emplace_back();
    bytes.resize_and_overwrite(info.st_size, [&](char* data, size_t size) {
      size_t filled = 0;
      while (filled < size) {
        const ssize_t got = ::read(fd, data + filled, size - filled);
        if (got <= 0) break;
        filled += got;
      }
      return filled;
    });
    ::close(fd);
    total += bytes.size();
  }
  return total;
}

// Wall and CPU medians taken separately.
Timing median(const std::vector<Timing>& timings) {
  std::vector<double> wall, cpu;
  for (const Timing& t : timings) {
    wall.push_back(t.wall);
    cpu.push_back(t.cpu);
  }
  std::sort(wall.begin(), wall.end());
  std::sort(cpu.begin(), cpu.end());
  return {wall[wall.size() / 2], cpu[cpu.size() / 2]};
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 5;
  std::string keep;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--rounds") == 0) rounds = std::max(1, std::atoi(argv[i + 1]));
    if (std::strcmp(argv[i], "--keep") == 0) keep = argv[i + 1];
  }

  std::string pattern = (fs::temp_directory_path() / "list-bench-XXXXXX").string();
  const fs::path root = keep.empty() ? fs::path(::mkdtemp(pattern.data())) : fs::path(keep);
  fs::create_directories(root);
  const std::vector<fs::path> paths = generate_project(root);
  const double rss_before = peak_rss_bytes();

  // Warm the page cache so that both sides read from memory.
  size_t file_bytes = read_only(paths);

  std::vector<Timing> read_times, walk_times, json_times, total_times, again_times, bundle_times;
  size_t bundle_bytes = 0;
  size_t output_bytes = 0;
  size_t listed_files = 0;
  for (int round = 0; round < rounds; ++round) {
    Stopwatch read_watch;
    file_bytes = read_only(paths);
    read_times.push_back(read_watch.elapsed());

    Stopwatch total_watch;
    auto files = tolami::list_project_files(root.string());
    walk_times.push_back(total_watch.elapsed());
    if (!files) {
      std::fprintf(stderr, "listing failed: %s\n", files.error().c_str());
      return 1;
    }
    Stopwatch json_watch;
    std::string json = tolami::project_files_to_json(*files);
    json_times.push_back(json_watch.elapsed());
    total_times.push_back(total_watch.elapsed());
    output_bytes = json.size();
    listed_files = files->size();
    // The same text once more, into memory the system has just had back from a text of
    // the same size: what the writing costs when fresh pages are cheap.
    std::string().swap(json);
    Stopwatch again_watch;
    const std::string again_json = tolami::project_files_to_json(*files);
    again_times.push_back(again_watch.elapsed());

    // The window's bundle: walk, read and encode, into a sink that only counts (the window's
    // sink hands each piece to a socket).
    bundle_bytes = 0;
    Stopwatch bundle_watch;
    tolami::write_project_bundle(root.string(), [&bundle_bytes](std::string_view piece) {
      bundle_bytes += piece.size();
      return true;
    });
    bundle_times.push_back(bundle_watch.elapsed());
  }
  // What malloc_trim gives back once the listing's buffers are freed (the window trims after
  // each bundle).
  double rss_untrimmed = 0, rss_trimmed = 0;
  {
    auto files = tolami::list_project_files(root.string());
    std::string json = tolami::project_files_to_json(*files);
    files->clear();
    files->shrink_to_fit();
    std::string().swap(json);
    rss_untrimmed = current_rss_bytes();
    ::malloc_trim(0);
    rss_trimmed = current_rss_bytes();
  }
  const double peak = peak_rss_bytes();
  if (keep.empty()) fs::remove_all(root);

  const double mb = file_bytes / 1e6;
  const Timing read = median(read_times), walk = median(walk_times);
  const Timing json = median(json_times), total = median(total_times);
  const Timing again = median(again_times);
  const Timing bundle = median(bundle_times);
  std::printf("project: %zu listed files (of %zu generated), %.1f MB of file bytes\n", listed_files,
              paths.size(), mb);
  std::printf("median of %d rounds            wall ms   MB/s (wall)    cpu ms   MB/s (cpu)\n",
              rounds);
  const auto row = [mb](const char* label, Timing t) {
    std::printf("  %-26s %9.1f %9.0f %12.1f %9.0f\n", label, t.wall * 1e3, mb / t.wall, t.cpu * 1e3,
                mb / t.cpu);
  };
  row("read only (peer)", read);
  row("list_project_files", walk);
  row("JSON text", json);
  row("listing + JSON", total);
  row("JSON text, at once again", again);
  row("bundle (walk+read+encode)", bundle);
  std::printf("JSON writing target: >= 400 MB/s of file bytes\n");
  std::printf("bundle: %.1f MB (%.3f bytes per file byte); ratio bundle / read only: %.2f wall\n",
              bundle_bytes / 1e6, static_cast<double>(bundle_bytes) / file_bytes,
              bundle.wall / read.wall);
  std::printf(
      "RSS after a listing and its JSON are freed: %.1f MB, after malloc_trim(0): %.1f MB\n",
      rss_untrimmed / 1e6, rss_trimmed / 1e6);
  std::printf("ratio listing+JSON / read only: %.2f wall, %.2f cpu\n", total.wall / read.wall,
              total.cpu / read.cpu);
  std::printf("ratio listing / read only:      %.2f wall, %.2f cpu\n", walk.wall / read.wall,
              walk.cpu / read.cpu);
  std::printf("output: %.1f MB of JSON (%.2f bytes per file byte)\n", output_bytes / 1e6,
              static_cast<double>(output_bytes) / file_bytes);
  std::printf("peak RSS: %.1f MB (%.1f MB before the runs) = %.2f x output size (target < 3)\n",
              peak / 1e6, rss_before / 1e6, peak / output_bytes);
  return 0;
}
