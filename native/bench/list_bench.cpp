// Measures list_project_files and its JSON text on a generated project of ~1,000 text files
// and ~50 images (~60 MB), against only reading the same files in the same run.
//
// Usage: list_bench [--rounds N] [--keep DIR]   (prints figures; not a test)
#include <fcntl.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "project_files.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// These four values set the total: 1,000 * 30 kB plus 50 * 600 kB is about 60 MB, half of it text
// and half images.
constexpr int kTextFiles = 1000;
constexpr int kImages = 50;
constexpr size_t kTextBytes = 30 * 1000;   // average size of a text file
constexpr size_t kImageBytes = 600 * 1000;  // average size of an image

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// This is the highest value since the process started and never falls, so a later reading also
// covers generating the project and the plain reads.
double peak_rss_bytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss * 1024.0;  // kibibytes on Linux
}

void write_file(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  FILE* file = std::fopen(path.c_str(), "wb");
  // A short write, such as on a full disk, counts as a failure too. The run ends there, since an
  // incomplete project would give misleading figures.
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
    // Gives 15,000 to 44,999 bytes, which averages to kTextBytes.
    const size_t size = kTextBytes / 2 + random() % kTextBytes;
    bytes.resize(size);
    for (char& c : bytes) {
      const unsigned value = random() % 100;
      // Values 0 to 2 become line breaks, about 3% of the text. 3 to 94 map to '#' through '~',
      // and 95 to 99 wrap around to ' ' through '$', so nothing leaves printable ASCII.
      c = value < 3 ? '\n' : static_cast<char>(' ' + value % 95);
    }
    // Spreads the files over 20 folders of 50. As 5 divides 20, each folder holds a single kind:
    // part3 has only json files.
    fs::path path =
        root / ("part" + std::to_string(i % 20)) / ("file" + std::to_string(i) + "." + kinds[i % 5]);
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
  // Neither of these two paths is added to listed, so the plain read leaves them out and their
  // bytes do not count in the MB/s figures.
  write_file(root / "node_modules" / "lib" / "index.js", std::string(1 << 20, 'x'));
  write_file(root / "notes.docx", std::string(1 << 16, 'x'));
  return listed;
}

// The peer: open and read every listed file into memory, nothing else.
size_t read_only(const std::vector<fs::path>& paths) {
  size_t total = 0;
  // All contents are held until the function returns, so the peer also pays for memory for the
  // whole project. Reserving keeps the strings from being moved as the vector grows.
  std::vector<std::string> contents;
  contents.reserve(paths.size());
  for (const fs::path& path : paths) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat info {};
    ::fstat(fd, &info);
    std::string& bytes = contents.emplace_back();
    // Skips the zero fill of a normal resize, which would add cost beyond reading. The returned
    // count becomes the string's length, so a short read leaves no unwritten bytes in it.
    bytes.resize_and_overwrite(info.st_size, [&](char* data, size_t size) {
      size_t filled = 0;
      // One read may deliver less than was asked for, so it repeats until the size is reached, the
      // file ends or an error occurs.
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

// Needs at least one value. An even count takes the upper of the middle two: index 2 of 4.
double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 5;
  std::string keep;
  for (int i = 1; i + 1 < argc; i += 2) {
    // atoi gives 0 for text that is not a number, and the lower bound of 1 ensures that median has
    // a sample.
    if (std::strcmp(argv[i], "--rounds") == 0) rounds = std::max(1, std::atoi(argv[i + 1]));
    if (std::strcmp(argv[i], "--keep") == 0) keep = argv[i + 1];
  }

  // mkdtemp replaces the X characters in place, so it needs this writable string. With --keep the
  // project is written into the given folder and left there.
  std::string pattern = (fs::temp_directory_path() / "list-bench-XXXXXX").string();
  const fs::path root = keep.empty() ? fs::path(::mkdtemp(pattern.data())) : fs::path(keep);
  fs::create_directories(root);
  const std::vector<fs::path> paths = generate_project(root);
  // Read after generation and before the first plain read, so the printed baseline shows what
  // producing the files alone had used.
  const double rss_before = peak_rss_bytes();

  // Warm the page cache so that both sides read from memory.
  size_t file_bytes = read_only(paths);

  std::vector<double> read_times, walk_times, json_times, total_times;
  size_t output_bytes = 0;
  size_t listed_files = 0;
  for (int round = 0; round < rounds; ++round) {
    Clock::time_point start = Clock::now();
    file_bytes = read_only(paths);
    read_times.push_back(seconds_since(start));

    // This start serves two figures: the walk alone, and later the total of walk and JSON. The
    // JSON step has its own start.
    start = Clock::now();
    auto files = tolami::list_project_files(root.string());
    walk_times.push_back(seconds_since(start));
    if (!files) {
      std::fprintf(stderr, "listing failed: %s\n", files.error().c_str());
      return 1;
    }
    const Clock::time_point json_start = Clock::now();
    // The listing and its JSON text are both alive until the round ends, so the peak includes the
    // two together.
    const std::string json = tolami::project_files_to_json(*files);
    json_times.push_back(seconds_since(json_start));
    total_times.push_back(seconds_since(start));
    output_bytes = json.size();
    listed_files = files->size();
  }
  const double peak = peak_rss_bytes();
  if (keep.empty()) fs::remove_all(root);

  // Every rate divides these file bytes by the time, even for the JSON step, so the rows compare
  // directly: 60 MB in 100 ms is 600 MB/s.
  const double mb = file_bytes / 1e6;
  const double read = median(read_times), walk = median(walk_times);
  const double json = median(json_times), total = median(total_times);
  std::printf("project: %zu listed files (of %zu generated), %.1f MB of file bytes\n",
              listed_files, paths.size(), mb);
  std::printf("median of %d rounds:\n", rounds);
  std::printf("  read only (peer)            %8.1f ms  %8.0f MB/s\n", read * 1e3, mb / read);
  std::printf("  list_project_files (walk)   %8.1f ms  %8.0f MB/s\n", walk * 1e3, mb / walk);
  std::printf("  JSON text                   %8.1f ms  %8.0f MB/s of file bytes (target >= 400)\n",
              json * 1e3, mb / json);
  std::printf("  listing + JSON              %8.1f ms  %8.0f MB/s\n", total * 1e3, mb / total);
  // A ratio of two medians, not the median of the ratios per round.
  std::printf("  ratio listing+JSON / read   %8.2f\n", total / read);
  std::printf("  ratio walk / read           %8.2f\n", walk / read);
  std::printf("output: %.1f MB of JSON (%.2f bytes per file byte)\n", output_bytes / 1e6,
              static_cast<double>(output_bytes) / file_bytes);
  // The whole process peak is divided by the JSON size without subtracting the baseline: 140 MB
  // over 70 MB of JSON would print 2.00.
  std::printf("peak RSS: %.1f MB (%.1f MB before the runs) = %.2f x output size (target < 3)\n",
              peak / 1e6, rss_before / 1e6, peak / output_bytes);
  return 0;
}
