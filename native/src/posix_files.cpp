#include "posix_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace tolami {

std::string describe_os_error(int error_number) {
  char buffer[256];
  // GNU strerror_r may return a static string instead of filling the buffer.
  const char* text = strerror_r(error_number, buffer, sizeof buffer);
  return std::string(text) + " (os error " + std::to_string(error_number) + ")";
}

std::unexpected<std::string> os_failure(std::string_view prefix, int error_number) {
  return std::unexpected(std::string(prefix) + describe_os_error(error_number));
}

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

int UniqueFd::close() {
  const int result = ::close(std::exchange(fd_, -1));
  return result == 0 ? 0 : errno;
}

bool is_usable_path(std::string_view path) {
  return !path.empty() && path.find('\0') == std::string_view::npos;
}

bool is_directory(const std::string& path) {
  struct stat info {};
  return is_usable_path(path) && ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool is_regular_file(const std::string& path) {
  struct stat info {};
  return is_usable_path(path) && ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string join_path(std::string_view base, std::string_view name) {
  std::string joined(base);
  if (!joined.empty() && joined.back() != '/') joined += '/';
  joined += name;
  return joined;
}

std::string parent_path(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  const size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return {};
  std::string_view parent = path.substr(0, slash);
  while (parent.size() > 1 && parent.back() == '/') parent.remove_suffix(1);
  return std::string(parent.empty() ? std::string_view("/") : parent);
}

std::expected<std::string, int> read_whole_file(const std::string& path) {
  if (!is_usable_path(path)) return std::unexpected(ENOENT);
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) return std::unexpected(errno);
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) return std::unexpected(errno);
  // Read straight into the result, sized by the hint; whatever follows the hinted end
  // (a file that grew, or one that reports no size) is read in 64 KiB steps.
  size_t wanted = S_ISREG(info.st_mode) ? static_cast<size_t>(info.st_size) : 0;
  std::string bytes;
  for (;;) {
    const size_t have = bytes.size();
    int error = 0;
    bool at_end = false;
    bytes.resize_and_overwrite(have + wanted, [&](char* data, size_t capacity) {
      size_t filled = have;
      while (filled < capacity) {
        const ssize_t got = ::read(fd.get(), data + filled, capacity - filled);
        if (got < 0) {
          if (errno == EINTR) continue;
          error = errno;
          break;
        }
        if (got == 0) {
          at_end = true;
          break;
        }
        filled += static_cast<size_t>(got);
      }
      return filled;
    });
    if (error != 0) return std::unexpected(error);
    if (at_end) return bytes;
    // Filled to the hint: one more byte tells whether the file goes on.
    char probe = 0;
    ssize_t got;
    do {
      got = ::read(fd.get(), &probe, 1);
    } while (got < 0 && errno == EINTR);
    if (got < 0) return std::unexpected(errno);
    if (got == 0) return bytes;
    bytes.push_back(probe);
    wanted = std::max<size_t>(bytes.size(), 64 * 1024);
  }
}

}  // namespace tolami
