#include "browser_opener.h"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <string>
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

bool is_project_server_url(std::string_view url, std::uint16_t port) {
  constexpr std::string_view kScheme = "http://";
  if (port == 0 || !url.starts_with(kScheme)) return false;
  url.remove_prefix(kScheme.size());
  const std::size_t authority_end = std::min(url.find('/'), url.size());
  const std::string_view authority = url.substr(0, authority_end);
  const std::string_view rest = url.substr(authority_end);
  const std::size_t colon = authority.rfind(':');
  if (colon == std::string_view::npos) return false;
  const std::string_view host = authority.substr(0, colon);
  if (host != "localhost" && host != "127.0.0.1") return false;
  // The port in decimal as the server has it: no sign, no leading zero, nothing after it.
  if (authority.substr(colon + 1) != std::to_string(port)) return false;
  return std::ranges::all_of(rest, [](char c) { return c > ' ' && c < 0x7f && c != '\\'; });
}

Status open_project_url(const std::string& url, ServerStore& store) {
  const std::optional<std::uint16_t> port = running_server_port(store);
  if (!port || !is_project_server_url(url, *port)) {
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
