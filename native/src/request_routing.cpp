#include "request_routing.h"

#include <utility>

#include "messages.h"
#include "path_rules.h"
#include "utf8.h"

namespace tolami {
namespace {

// Decodes the code point at `at` of valid UTF-8 text and its length in bytes.
std::pair<char32_t, size_t> code_point_at(std::string_view text, size_t at) {
  const auto b = [&](size_t k) {
    return static_cast<char32_t>(static_cast<unsigned char>(text[k]));
  };
  const char32_t lead = b(at);
  if (lead < 0x80) return {lead, 1};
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

// The first two white-space separated pieces of `line`; missing pieces are empty.
std::pair<std::string_view, std::string_view> first_two_words(std::string_view line) {
  std::string_view words[2];
  size_t found = 0;
  size_t at = 0;
  while (at < line.size() && found < 2) {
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
  return {words[0], words[1]};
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
        i += 2;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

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

RequestRoute refused(std::uint16_t status, std::string_view message, bool head = false) {
  RequestRoute route;
  route.status = status;
  route.head = head;
  route.message = message;
  return route;
}

}  // namespace

RequestRoute route_request(std::string_view request) {
  const std::string text = utf8_lossy(request);
  std::string_view line = text;
  if (const size_t feed = line.find('\n'); feed != std::string_view::npos) {
    line = line.substr(0, feed);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  }
  auto [method, target] = first_two_words(line);
  if (method != "GET" && method != "HEAD") return refused(405, messages::kOnlyGet);
  const bool head = method == "HEAD";
  if (target.empty()) target = "/";
  target = target.substr(0, target.find('?'));
  while (!target.empty() && target.front() == '/') target.remove_prefix(1);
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

}  // namespace tolami
