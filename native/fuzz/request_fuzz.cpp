// libFuzzer target: raw request bytes through route_request and handle_connection.
// Aborts when a request is routed to a path that leaves the project folder, when an
// accepted path is not an admitted class web file, or when the answer on the wire does not
// match the route (status, or the bytes of a file other than the routed one).
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <string_view>

#include "path_rules.h"
#include "preview_connection.h"
#include "request_routing.h"

namespace fs = std::filesystem;

namespace {

fs::path g_folder;
std::map<std::string, std::string> g_files;  // lexically normal path -> content

void fail(const char* what, std::string_view detail) {
  std::fprintf(stderr, "violation: %s: %.*s\n", what, static_cast<int>(detail.size()),
               detail.data());
  std::abort();
}

void add_file(const fs::path& path, const std::string& content) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << content;
  g_files[path.lexically_normal().string()] = content;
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
  if (status == 404) return 0;
  if (status != 200) fail("accepted path answered with neither 200 nor 404", answer);
  const std::string normal = (g_folder / route.relative_path).lexically_normal().string();
  const auto file = g_files.find(normal);
  if (file == g_files.end()) fail("served a file outside the fixture", normal);
  const size_t body = answer.find("\r\n\r\n");
  if (!route.head && answer.substr(body + 4) != file->second) fail("wrong body", normal);
  return 0;
}
