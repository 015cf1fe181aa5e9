/*
 * Maps a virtual server address to a project file path, and the page's answer to a response. The
 * prefix is cut off and the index name added while the address is still encoded; decoding comes
 * last and may refuse the whole path.
 */
#include "virtual_files.h"

#include <utility>

#include "content_types.h"
#include "messages.h"
#include "utf8.h"

namespace tolami {
namespace {

// Static storage, since VirtualResponse holds its type only as a view.
constexpr std::string_view kPlainText = "text/plain; charset=utf-8";

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

bool is_virtual_server_path(std::string_view uri_path) {
  return uri_path.find(kVirtualServerPrefix) != std::string_view::npos;
}

std::optional<std::string> virtual_file_path(std::string_view uri_path) {
  const size_t prefix = uri_path.find(kVirtualServerPrefix);
  if (prefix == std::string_view::npos) return std::nullopt;
  std::string relative(uri_path.substr(prefix + kVirtualServerPrefix.size()));
  // Tested before decoding, so "css/" becomes "css/index.html" but a path ending in "%2F" gets no
  // index name.
  if (relative.empty() || relative.ends_with('/')) relative += "index.html";
  return decode_uri_component(relative);
}

std::optional<std::string> decode_uri_component(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    // The bounds test keeps a cut-off escape such as "%4" from reading past the end; it counts as
    // a bad digit.
    const int high = i + 2 < text.size() ? hex_digit(text[i + 1]) : -1;
    const int low = i + 2 < text.size() ? hex_digit(text[i + 2]) : -1;
    if (high < 0 || low < 0) return std::nullopt;
    out += static_cast<char>(high * 16 + low);
    i += 2;
  }
  // Checked only on the whole result, because one character may span several escapes: "%C3%A9" is
  // two bytes of a single letter.
  if (out.find('\0') != std::string::npos || !is_valid_utf8(out)) return std::nullopt;
  return out;
}

VirtualResponse virtual_file_found(std::string_view file_path, std::string body) {
  return {200, virtual_file_type(file_path), std::move(body), true};
}

VirtualResponse virtual_file_refused(std::string_view file_path, int status, std::string error) {
  if (error.empty()) error = std::string(messages::kVirtualFileMissing) + std::string(file_path);
  return {status != 0 ? status : 404, kPlainText, std::move(error), false};
}

VirtualResponse virtual_no_client() {
  return {404, kPlainText, std::string(messages::kNoVirtualServerClient), false};
}

}  // namespace tolami
