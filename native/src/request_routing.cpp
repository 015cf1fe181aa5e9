/*
 * Judges a request by its text alone, in a fixed order: method, Host lines, then target, and the
 * first failure becomes the refusal. Routing begins by making the bytes valid UTF-8, because the
 * word splitter decodes code points without bounds checks. The target is stripped and
 * percent-decoded before the folder and path rules see it, so those rules judge the same string
 * that the route hands back. A separate check, meant for bytes still arriving, finds the end of
 * the head with the same line and word helpers and remembers its place between calls.
 */
#include "request_routing.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

#include "messages.h"
#include "path_rules.h"
#include "utf8.h"

namespace tolami {
namespace {

// Decodes the code point at `at` of valid UTF-8 text and its length in bytes.
std::pair<char32_t, size_t> code_point_at(std::string_view text, size_t at) {
  // The inner cast stops a byte of 0x80 or more from being sign-extended where char is signed.
  const auto b = [&](size_t k) {
    return static_cast<char32_t>(static_cast<unsigned char>(text[k]));
  };
  // The lead byte alone decides how many bytes follow, and they are read without a size check;
  // ill-formed text must be replaced by utf8_lossy first.
  const char32_t lead = b(at);
  if (lead < 0x80) return {lead, 1};
  // For the bytes C2 A0 this is (0x02 << 6) | 0x20 = 0xA0, the no-break space.
  if (lead < 0xE0) return {((lead & 0x1F) << 6) | (b(at + 1) & 0x3F), 2};
  if (lead < 0xF0)
    return {((lead & 0x0F) << 12) | ((b(at + 1) & 0x3F) << 6) | (b(at + 2) & 0x3F), 3};
  return {((lead & 0x07) << 18) | ((b(at + 1) & 0x3F) << 12) | ((b(at + 2) & 0x3F) << 6) |
              (b(at + 3) & 0x3F),
          4};
}

// The Unicode White_Space property.
bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// The first N white-space separated pieces of `line`; missing pieces are empty.
template <size_t N>
std::array<std::string_view, N> first_words(std::string_view line) {
  // The views point into `line`, so its text must outlive the result.
  std::array<std::string_view, N> words{};
  size_t found = 0;
  size_t at = 0;
  while (at < line.size() && found < N) {
    while (at < line.size()) {  // skip white space
      const auto [c, length] = code_point_at(line, at);
      if (!is_white_space(c)) break;
      at += length;
    }
    const size_t start = at;
    while (at < line.size()) {
      const auto [c, length] = code_point_at(line, at);
      if (is_white_space(c)) break;
      at += length;
    }
    if (at > start) words[found++] = line.substr(start, at - start);
  }
  return words;
}

// The line of `text` that starts at `at`, without its line feed and a carriage return
// before it, and where the next line starts (npos after the last line).
std::pair<std::string_view, size_t> line_at(std::string_view text, size_t at) {
  const size_t feed = text.find('\n', at);
  std::string_view line =
      text.substr(at, feed == std::string_view::npos ? std::string_view::npos : feed - at);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return {line, feed == std::string_view::npos ? std::string_view::npos : feed + 1};
}

std::string_view trim_spaces(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

bool equals_ignoring_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           // std::tolower is undefined for negative values other than EOF, hence the casts.
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// A Host value that names this computer, with no port or this server's.
bool names_this_computer(std::string_view host, std::uint16_t server_port) {
  const std::string own_port = ":" + std::to_string(server_port);
  for (std::string_view name : {"localhost", "127.0.0.1", "[::1]"}) {
    if (host.size() < name.size() || !equals_ignoring_case(host.substr(0, name.size()), name)) {
      continue;
    }
    // With port 8080, "localhost:8080" leaves ":8080" and matches; "localhost.example" leaves
    // ".example" and does not, so a longer name cannot pass by its beginning.
    const std::string_view port = host.substr(name.size());
    if (port.empty() || port == own_port) return true;
  }
  return false;
}

// Whether every Host line of the header lines (those after the request line, up to the
// empty line) names this computer; true when there is none.
bool hosts_are_this_computer(std::string_view text, size_t headers_at, std::uint16_t server_port) {
  for (size_t at = headers_at; at != std::string_view::npos;) {
    const auto [line, next] = line_at(text, at);
    if (line.empty()) break;
    at = next;
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    if (!equals_ignoring_case(trim_spaces(line.substr(0, colon)), "host")) continue;
    if (!names_this_computer(trim_spaces(line.substr(colon + 1)), server_port)) return false;
  }
  return true;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// One pass: "%41" becomes "A", anything else (a lone "%", "+") stays as it is.
std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      const int high = hex_value(text[i + 1]);
      const int low = hex_value(text[i + 2]);
      if (high >= 0 && low >= 0) {
        out += static_cast<char>(high * 16 + low);
        // The loop's own step passes the second digit. Decoded output is not scanned again, so
        // "%2541" ends as "%41".
        i += 2;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

// Compares whole segments: "a/../b" is refused even though it would end up inside, while "..a/b"
// is accepted. The leading slash still matters after route_request has stripped the target,
// because "%2Fa" decodes to "/a".
bool leaves_folder(std::string_view path) {
  if (!path.empty() && path.front() == '/') return true;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    if (path.substr(start, end - start) == "..") return true;
    start = end + 1;
  }
  return false;
}

// The route keeps only a view of `message`, whose text must therefore outlive it.
RequestRoute refused(std::uint16_t status, std::string_view message, bool head = false) {
  RequestRoute route;
  route.status = status;
  route.head = head;
  route.message = message;
  return route;
}

}  // namespace

RequestRoute route_request(std::string_view request, std::uint16_t server_port) {
  const std::string text = utf8_lossy(request);
  const auto [line, headers_at] = line_at(text, 0);
  auto [method, target] = first_words<2>(line);
  if (method != "GET" && method != "HEAD") return refused(405, messages::kOnlyGet);
  const bool head = method == "HEAD";
  if (!hosts_are_this_computer(text, headers_at, server_port)) {
    return refused(403, messages::kForeignHost, head);
  }
  if (target.empty()) target = "/";
  // The query goes before decoding, so "%3F" stays part of the file name.
  target = target.substr(0, target.find('?'));
  while (!target.empty() && target.front() == '/') target.remove_prefix(1);
  // Decoding can produce bytes that are not UTF-8, which the first utf8_lossy could not see.
  std::string relative = utf8_lossy(percent_decode(target));
  if (relative.empty() || relative.back() == '/') relative += "index.html";
  if (leaves_folder(relative)) return refused(403, messages::kOutsideServedFolder, head);
  if (is_blocked_project_path(relative) || !is_allowed_editable_file(relative)) {
    return refused(403, messages::kNotServableFile, head);
  }
  RequestRoute route;
  route.head = head;
  route.relative_path = std::move(relative);
  return route;
}

bool is_request_head_complete(std::string_view bytes, std::size_t& checked) {
  // Zero means the request line has not been completed; a stored position is always at least 1,
  // since it lies after a line feed.
  if (checked == 0) {
    const auto [request_line, headers_at] = line_at(bytes, 0);
    if (headers_at == std::string_view::npos) return false;
    // Fewer than three words means no version and so no header lines. The words point into the
    // temporary string, which lives only until this full expression ends.
    if (first_words<3>(utf8_lossy(request_line))[2].empty()) return true;
    checked = headers_at;
  }
  for (;;) {
    const auto [line, next] = line_at(bytes, checked);
    if (next == std::string_view::npos) return false;  // still arriving
    if (line.empty()) return true;
    checked = next;
  }
}

bool is_request_head_complete(std::string_view bytes) {
  std::size_t checked = 0;
  return is_request_head_complete(bytes, checked);
}

}  // namespace tolami
