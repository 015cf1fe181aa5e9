#include "browser_opener.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <string_view>
#include <system_error>
#include <thread>

#include "messages.h"

extern char** environ;

namespace tolami {
namespace {

#ifdef __APPLE__
constexpr const char* kUrlOpener = "open";
#else
constexpr const char* kUrlOpener = "xdg-open";
#endif

}  // namespace

Status open_project_url(const std::string& url) {
  const std::string_view prefix = std::string_view(url).substr(0, 17);
  if ((prefix != "http://localhost:" && prefix != "http://127.0.0.1:") ||
      url.find('\0') != std::string::npos) {
    return std::unexpected(std::string(messages::kOnlyOwnLocalhostUrls));
  }
  return open_in_browser(url);
}

Status open_in_browser(const std::string& url) {
  std::string program = kUrlOpener;
  std::string argument = url;
  char* argv[] = {program.data(), argument.data(), nullptr};
  pid_t child = 0;
  const int failure = ::posix_spawnp(&child, program.c_str(), nullptr, nullptr, argv, environ);
  if (failure != 0) return os_failure(messages::kBrowserNotOpened, failure);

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
