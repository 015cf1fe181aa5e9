// The one layer over POSIX descriptors and file-system calls that the listing, the file
// changes and the preview server share. The helpers that hand a path to the system treat
// one holding a NUL byte as naming nothing: the system call would stop reading the name
// there and act on a shorter one.
#pragma once

#include <sys/socket.h>

#include <expected>
#include <string>
#include <string_view>

namespace tolami {

// Flags for send() on a socket whose peer may be gone: no SIGPIPE where the system has the
// flag (macOS sets SO_NOSIGPIPE on each socket instead).
#ifdef MSG_NOSIGNAL
inline constexpr int kNoSignal = MSG_NOSIGNAL;
#else
inline constexpr int kNoSignal = 0;
#endif

// A command either succeeds with nothing or fails with one complete Korean message.
using Status = std::expected<void, std::string>;

// "<system text> (os error <n>)" for an errno value, the tail of every message that
// carries an operating-system failure.
std::string describe_os_error(int error_number);

// `prefix` followed by describe_os_error(error_number), as a failed Status or result.
std::unexpected<std::string> os_failure(std::string_view prefix, int error_number);

// Owns one file descriptor and closes it when dropped.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept;
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd();

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  int release();
  // Closes now and returns 0 or errno, so that a late write error is seen (some file
  // systems report it only at close).
  int close();

 private:
  int fd_ = -1;
};

// True when `path` may be handed to a system call as it is: not empty, no NUL byte.
bool is_usable_path(std::string_view path);

// stat() through links: an existing directory / regular file.
bool is_directory(const std::string& path);
bool is_regular_file(const std::string& path);

// `base` with `name` appended as one more component: a "/" between them unless `base` is
// empty or already ends with one.
std::string join_path(std::string_view base, std::string_view name);

// The path without its last component ("" when nothing is left, "/" for the root).
std::string parent_path(std::string_view path);

// The whole content of the file, read until end of file (the size stat reports is only a
// hint), or the errno of the failure.
std::expected<std::string, int> read_whole_file(const std::string& path);

}  // namespace tolami
