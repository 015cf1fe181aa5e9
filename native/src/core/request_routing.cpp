#include "request_routing.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <climits>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "messages.h"
#include "path_rules.h"
#include "utf8.h"

namespace tolami {
namespace {

// The Unicode White_Space property.
bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// The first N white-space separated pieces of `line`; missing pieces are empty.
template <size_t N>
std::array<std::string_view, N> first_words(std::string_view line) {
  std::array<std::string_view, N> words{};
  size_t found = 0;
  size_t at = 0;
  while (at < line.size() && found < N) {
    while (at < line.size()) {  // skip white space
      const Utf8Sequence c = decode_utf8_sequence(line.substr(at));
      if (!is_white_space(c.code_point)) break;
      at += c.length + c.ill_formed;  // one of them is 0
    }
    const size_t start = at;
    while (at < line.size()) {
      const Utf8Sequence c = decode_utf8_sequence(line.substr(at));
      if (is_white_space(c.code_point)) break;
      at += c.length + c.ill_formed;  // one of them is 0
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
    const std::string_view port = host.substr(name.size());
    if (port.empty() || port == own_port) return true;
  }
  return false;
}

// The values of the header lines named `name` (those after the request line, up to the
// empty line), in order.
std::vector<std::string_view> header_values(std::string_view text, size_t headers_at,
                                            std::string_view name) {
  std::vector<std::string_view> values;
  for (size_t at = headers_at; at != std::string_view::npos;) {
    const auto [line, next] = line_at(text, at);
    if (line.empty()) break;
    at = next;
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    if (!equals_ignoring_case(trim_spaces(line.substr(0, colon)), name)) continue;
    values.push_back(trim_spaces(line.substr(colon + 1)));
  }
  return values;
}

// Whether every Host line names this computer; true when there is none.
bool hosts_are_this_computer(std::string_view text, size_t headers_at, std::uint16_t server_port) {
  for (std::string_view host : header_values(text, headers_at, "host")) {
    if (!names_this_computer(host, server_port)) return false;
  }
  return true;
}

// A run of decimal digits as a number, the largest one for a run too long for 64 bits;
// nullopt for anything but digits (an empty text included).
std::optional<std::uint64_t> decimal(std::string_view digits) {
  if (digits.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    const std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
    if (value > (UINT64_MAX - digit) / 10) {
      value = UINT64_MAX;
    } else {
      value = value * 10 + digit;
    }
  }
  return value;
}

// One "bytes=" range of a Range value; nullopt for anything else, several ranges included.
std::optional<ByteRange> parse_byte_range(std::string_view value) {
  const size_t equals = value.find('=');
  if (equals == std::string_view::npos) return std::nullopt;
  if (!equals_ignoring_case(trim_spaces(value.substr(0, equals)), "bytes")) return std::nullopt;
  const std::string_view spec = trim_spaces(value.substr(equals + 1));
  const size_t dash = spec.find('-');
  if (dash == std::string_view::npos) return std::nullopt;
  const std::optional<std::uint64_t> first = decimal(spec.substr(0, dash));
  const std::string_view after = spec.substr(dash + 1);
  if (!first) {
    if (dash != 0) return std::nullopt;
    const std::optional<std::uint64_t> count = decimal(after);
    if (!count) return std::nullopt;
    return ByteRange{.kind = ByteRange::Kind::kLast, .count = *count};
  }
  if (after.empty()) return ByteRange{.kind = ByteRange::Kind::kFrom, .first = *first};
  const std::optional<std::uint64_t> last = decimal(after);
  // A last byte before the first makes the range invalid, and an invalid one is ignored.
  if (!last || *last < *first) return std::nullopt;
  return ByteRange{.kind = ByteRange::Kind::kFromTo, .first = *first, .last = *last};
}

// The range a GET's head asks for, under the rules in the header.
std::optional<ByteRange> requested_range(std::string_view text, size_t headers_at) {
  const std::vector<std::string_view> ranges = header_values(text, headers_at, "range");
  if (ranges.size() != 1 || !header_values(text, headers_at, "if-range").empty()) {
    return std::nullopt;
  }
  return parse_byte_range(ranges.front());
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
  if (!head) route.range = requested_range(text, headers_at);
  return route;
}

RangeAnswer select_range(const std::optional<ByteRange>& range, std::uint64_t size) {
  using Kind = RangeAnswer::Kind;
  if (!range) return {.kind = Kind::kWhole, .first = 0, .length = size};
  switch (range->kind) {
    case ByteRange::Kind::kLast:
      if (range->count == 0) return {.kind = Kind::kUnsatisfiable};
      // The last bytes of an empty file are all of it: nothing a part could name.
      if (size == 0) return {.kind = Kind::kWhole, .first = 0, .length = 0};
      if (range->count >= size) return {.kind = Kind::kPart, .first = 0, .length = size};
      return {.kind = Kind::kPart, .first = size - range->count, .length = range->count};
    case ByteRange::Kind::kFrom:
      if (range->first >= size) return {.kind = Kind::kUnsatisfiable};
      return {.kind = Kind::kPart, .first = range->first, .length = size - range->first};
    case ByteRange::Kind::kFromTo:
      if (range->first >= size) return {.kind = Kind::kUnsatisfiable};
      return {.kind = Kind::kPart,
              .first = range->first,
              .length = std::min(range->last, size - 1) - range->first + 1};
  }
  return {.kind = Kind::kWhole, .first = 0, .length = size};
}

bool is_request_head_complete(std::string_view bytes, std::size_t& checked) {
  if (checked == 0) {
    const auto [request_line, headers_at] = line_at(bytes, 0);
    if (headers_at == std::string_view::npos) return false;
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
