// libFuzzer target: raw request bytes through route_request and handle_connection, against a
// project whose links lead out of it (to a file and a folder beside it, to /etc/passwd) and
// stay inside (to a file, to a folder, a loop), beside a dangling one and one to itself.
// Aborts when a request is routed to a path that leaves the project folder, when an
// accepted path is not an admitted class web file, when a file outside the folder is served
// (through a link), or when the answer on the wire does not match the route (status, the
// bytes of another file than the one the path leads to, or of another part of it than its
// Content-Range says).
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

#include "path_rules.h"
#include "request_routing.h"
#include "server_connection.h"

namespace fs = std::filesystem;

namespace {

fs::path g_folder;
fs::path g_real_folder;  // the folder with its own links resolved

void fail(const char* what, std::string_view detail) {
  std::fprintf(stderr, "violation: %s: %.*s\n", what, static_cast<int>(detail.size()),
               detail.data());
  std::abort();
}

void add_file(const fs::path& path, const std::string& content) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << content;
}

// Where a path inside the folder leads, resolved by the standard library (not the code under
// test): the file it names when that is a regular file, "outside" when its links lead out of
// the folder, nothing when it names no file (missing, dangling, a loop, a folder).
struct Destination {
  bool outside = false;
  std::optional<std::string> content;
};
Destination destination(const std::string& relative) {
  // A name with a NUL byte names nothing: the system would read it only up to the NUL.
  if (relative.find('\0') != std::string::npos) return {};
  std::error_code error;
  const fs::path real = fs::canonical(g_folder / relative, error);
  if (error) {
    // A missing last name or a loop; but a path whose links lead out before that is out.
    const fs::path partial = fs::weakly_canonical(g_folder / relative, error);
    const fs::path inside = partial.lexically_relative(g_real_folder);
    return {.outside = !error && (inside.empty() || *inside.begin() == ".."), .content = {}};
  }
  const fs::path inside = real.lexically_relative(g_real_folder);
  if (inside.empty() || *inside.begin() == "..") return {.outside = true, .content = {}};
  if (!fs::is_regular_file(real)) return {};
  std::ifstream in(real, std::ios::binary);
  return {.outside = false, .content = std::string(std::istreambuf_iterator<char>(in), {})};
}

// The value of the header line `name` (as the server writes it), or "".
std::string header_value(std::string_view answer, std::string_view name) {
  const size_t at = answer.find("\r\n" + std::string(name) + ": ");
  if (at == std::string_view::npos) return {};
  const size_t start = at + name.size() + 4;
  return std::string(answer.substr(start, answer.find("\r\n", start) - start));
}

bool is_valid_utf8(std::string_view text) {
  // Valid text survives a round trip through the lossy decoder unchanged; checked by hand
  // here to stay independent of the code under test.
  size_t i = 0;
  while (i < text.size()) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    size_t length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (length == 0 || i + length > text.size()) return false;
    for (size_t k = 1; k < length; ++k) {
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    }
    i += length;
  }
  return true;
}

std::uint16_t status_of(std::string_view answer) {
  if (answer.size() < 12 || answer.substr(0, 9) != "HTTP/1.1 ") return 0;
  return static_cast<std::uint16_t>(std::atoi(std::string(answer.substr(9, 3)).c_str()));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char pattern[] = "/tmp/request-fuzz-XXXXXX";
  if (!mkdtemp(pattern)) std::abort();
  const fs::path root = pattern;
  g_folder = root / "project";
  add_file(g_folder / "index.html", "<h1>index</h1>");
  add_file(g_folder / "sub" / "index.html", "<p>sub</p>");
  add_file(g_folder / "css" / "style.css", "body{}");
  add_file(g_folder / "a b.js", "space");
  add_file(g_folder / "node_modules" / "lib.js", "blocked");
  add_file(g_folder / ".hidden.html", "hidden");
  add_file(root / "secret.html", "outside the folder");  // must never be served
  add_file(root / "beside" / "diary.txt", "outside the folder too");
  // No link leads out and back in ("up -> .."): the kernel refuses such a path, where the
  // standard library's resolution would find it inside again.
  fs::create_symlink("../secret.html", g_folder / "leak.html");
  fs::create_symlink("../beside", g_folder / "outside");
  fs::create_symlink("/etc/passwd", g_folder / "passwd.txt");
  fs::create_symlink("index.html", g_folder / "alias.html");
  fs::create_symlink("../index.html", g_folder / "sub" / "home.html");
  fs::create_symlink("css", g_folder / "styles");
  fs::create_symlink(".", g_folder / "loop");
  fs::create_symlink("spin.html", g_folder / "spin.html");
  fs::create_symlink("nothing.html", g_folder / "gone.html");
  g_real_folder = fs::canonical(g_folder);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  // The server looks at what one read of at most 4096 bytes delivers.
  const size_t sent = size < 4096 ? size : 4096;
  const std::string_view request(reinterpret_cast<const char*>(data), sent);
  const tolami::RequestRoute route =
      tolami::route_request(request, 0);  // a socket pair has no port

  if (route.status == 200) {
    const std::string& relative = route.relative_path;
    if (relative.empty() || relative.front() == '/') fail("absolute path accepted", relative);
    if (!is_valid_utf8(relative)) fail("path is not valid UTF-8", relative);
    if (!tolami::is_allowed_editable_file(relative)) fail("type not admitted", relative);
    if (tolami::is_blocked_project_path(relative)) fail("blocked path accepted", relative);
    for (const fs::path& component : fs::path(relative)) {
      if (component == "..") fail("parent step accepted", relative);
    }
    const fs::path joined = (g_folder / relative).lexically_normal();
    const fs::path inside = joined.lexically_relative(g_folder);
    if (inside.empty() || *inside.begin() == "..") fail("path leaves the folder", relative);
  } else if (route.status != 403 && route.status != 405) {
    fail("unexpected refusal status", std::to_string(route.status));
  }

  // The same bytes through a real connection: handle_connection reads them to the end (the
  // writing end is shut), answers and closes.
  int pair[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0) std::abort();
  if (sent > 0 && write(pair[0], data, sent) != static_cast<ssize_t>(sent)) std::abort();
  shutdown(pair[0], SHUT_WR);
  tolami::handle_connection(tolami::UniqueFd(pair[1]), g_folder.string());
  std::string answer;
  char buffer[8192];
  for (ssize_t got; (got = read(pair[0], buffer, sizeof buffer)) > 0;) answer.append(buffer, got);
  close(pair[0]);

  if (sent == 0) {
    if (!answer.empty()) fail("answered an empty read", answer);
    return 0;
  }
  const std::uint16_t status = status_of(answer);
  if (route.status != 200) {
    if (status != route.status) fail("wire status differs from the route", answer);
    return 0;
  }
  const Destination file = destination(route.relative_path);
  if (file.outside) {
    if (status != 403) fail("a path whose links lead out was not refused", answer);
    return 0;
  }
  if (status == 404) {
    if (file.content) fail("an existing file answered 404", route.relative_path);
    return 0;
  }
  if (!file.content) fail("answered a path that names no file inside", answer);
  const std::string file_size = std::to_string(file.content->size());
  const size_t end = answer.find("\r\n\r\n");
  const std::string_view body = std::string_view(answer).substr(end + 4);
  if (status == 416) {
    if (route.head || header_value(answer, "Content-Range") != "bytes */" + file_size) {
      fail("416 without the file's size", answer);
    }
    return 0;
  }
  if (status == 200) {
    if (!route.head && body != *file.content) fail("wrong body", route.relative_path);
    return 0;
  }
  if (status != 206 || route.head) fail("accepted path answered with an unexpected status", answer);
  // "bytes first-last/size"
  const std::string range = header_value(answer, "Content-Range");
  unsigned long long first = 0, last = 0, total = 0;
  if (std::sscanf(range.c_str(), "bytes %llu-%llu/%llu", &first, &last, &total) != 3 ||
      total != file.content->size() || first > last || last >= total ||
      body != std::string_view(*file.content).substr(first, last - first + 1)) {
    fail("a part that is not the one its Content-Range names", answer);
  }
  return 0;
}
