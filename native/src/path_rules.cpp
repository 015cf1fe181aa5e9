/*
 * Decides which paths in a project folder may be edited. Paths are split into components first,
 * and the rules for blocked names, extensions and parent steps work on those components rather
 * than on the raw text. safe_project_path() applies them all and returns the joined path or a
 * Korean message for the user. Apart from its check that the folder exists, the rules look only at
 * the text of a path.
 */
#include "path_rules.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <vector>

namespace tolami {
namespace {

// Compared with a lowered name, so entries must be lower case. Names that start with a dot need no
// entry, as is_blocked_name() refuses them all.
constexpr std::array<std::string_view, 11> kBlockedNames = {
    "node_modules",
    "dist",
    "build",
    "target",
    "coverage",
    "__pycache__",
    "package-lock.json",
    "pnpm-lock.yaml",
    "yarn.lock",
    "conan.lock",  // lock file of the host's C++ package manager
    "native",      // where a desktop-host project keeps its native sources
};

// Lower case and without the dot, the form extension() returns.
constexpr std::array<std::string_view, 21> kAllowedExtensions = {
    "html", "htm", "css",  "js",  "mjs", "json", "txt", "md",   "png",  "jpg",   "jpeg",
    "gif",  "svg", "webp", "ico", "mp3", "wav",  "mp4", "webm", "woff", "woff2",
};

// Changes only A to Z, whatever the locale; bytes of multi-byte UTF-8 characters pass through
// unchanged.
std::string ascii_lower(std::string_view text) {
  std::string lowered(text);
  for (char& c : lowered) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lowered;
}

enum class ComponentKind { kRoot, kCurrent, kParent, kName };

// `text` is a view into the path that was split, so that path must outlive the component.
struct Component {
  ComponentKind kind;
  std::string_view text;
};

// Splits like a path library does: repeated separators count once, a trailing separator
// is ignored, and "." survives only as the first component.
std::vector<Component> split_components(std::string_view path) {
  std::vector<Component> components;
  size_t pos = 0;
  if (!path.empty() && path.front() == '/') {
    components.push_back({ComponentKind::kRoot, path.substr(0, 1)});
    pos = 1;
  }
  // False after a root, so "/./a" drops its "." while "./a//b/" gives ".", "a", "b".
  bool first = components.empty();
  while (pos < path.size()) {
    size_t end = path.find('/', pos);
    if (end == std::string_view::npos) end = path.size();
    std::string_view part = path.substr(pos, end - pos);
    pos = end + 1;
    if (part.empty()) continue;
    if (part == ".") {
      if (first) components.push_back({ComponentKind::kCurrent, part});
    } else if (part == "..") {
      components.push_back({ComponentKind::kParent, part});
    } else {
      components.push_back({ComponentKind::kName, part});
    }
    first = false;
  }
  return components;
}

// Length of the well-formed UTF-8 sequence at the start of `text`, or 0 when it is ill-formed;
// `*valid_prefix` then counts the bytes that still belong to the maximal ill-formed subpart.
size_t utf8_sequence_length(std::string_view text, size_t* valid_prefix) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  *valid_prefix = 1;
  if (lead < 0x80) return 1;
  size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;  // allowed range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
  } else {
    return 0;
  }
  for (size_t i = 1; i < length; ++i) {
    // Text that ends inside a sequence is ill-formed; the bytes accepted so far are already
    // counted in *valid_prefix.
    if (i >= text.size()) return 0;
    const unsigned char c = byte(i);
    const bool ok = i == 1 ? (c >= low && c <= high) : (c >= 0x80 && c <= 0xBF);
    if (!ok) return 0;
    *valid_prefix = i + 1;
  }
  return length;
}

bool is_valid_utf8(std::string_view text) {
  size_t prefix = 0;
  for (size_t i = 0; i < text.size();) {
    const size_t length = utf8_sequence_length(text.substr(i), &prefix);
    if (length == 0) return false;
    i += length;
  }
  return true;
}

}  // namespace

std::string utf8_lossy(std::string_view bytes) {
  if (is_valid_utf8(bytes)) return std::string(bytes);
  std::string text;
  text.reserve(bytes.size() + 8);
  size_t prefix = 0;
  for (size_t i = 0; i < bytes.size();) {
    const size_t length = utf8_sequence_length(bytes.substr(i), &prefix);
    if (length == 0) {
      text += "\xEF\xBF\xBD";
      // The prefix is at least 1, so the loop always advances. The byte that broke the sequence is
      // not skipped but read again as a possible start.
      i += prefix;
    } else {
      text.append(bytes.substr(i, length));
      i += length;
    }
  }
  return text;
}

bool is_blocked_name(std::string_view name) {
  if (name.empty()) return false;
  if (name.front() == '.') return true;
  const std::string lowered = ascii_lower(name);
  // The whole name must match: "Build" is blocked, "build.js" is not.
  return std::find(kBlockedNames.begin(), kBlockedNames.end(), lowered) != kBlockedNames.end();
}

bool is_blocked_project_path(std::string_view path) {
  // Invalid UTF-8 would become U+FFFD before the test; that never changes the outcome,
  // since a replacement character can neither start with "." nor match an ASCII name.
  for (const Component& component : split_components(path)) {
    // Folders count as much as the file itself, so "src/dist/a.js" is blocked by its middle
    // component.
    if (component.kind == ComponentKind::kName && is_blocked_name(component.text)) return true;
  }
  return false;
}

std::string extension(std::string_view path) {
  const std::vector<Component> components = split_components(path);
  // A path that is empty or ends in a root, "." or ".." component names no file. A trailing slash
  // is ignored, so "a.PNG/" still gives "png".
  if (components.empty() || components.back().kind != ComponentKind::kName) return {};
  std::string_view name = components.back().text;
  const size_t dot = name.rfind('.');
  // A leading dot marks a hidden name, not an extension: ".html" gives none, "a.min.js" gives
  // "js".
  if (dot == std::string_view::npos || dot == 0) return {};
  const std::string_view ext = name.substr(dot + 1);
  if (!is_valid_utf8(ext)) return {};
  return ascii_lower(ext);
}

bool is_allowed_editable_file(std::string_view path) {
  const std::string ext = extension(path);
  // A file without an extension gives an empty string, which is not in the list, so it is refused.
  return std::find(kAllowedExtensions.begin(), kAllowedExtensions.end(), ext) !=
         kAllowedExtensions.end();
}

// Checks in order: the folder, an absolute path, parent steps, then names and extension; the first
// failure picks the message. The file itself need not exist, so this also serves files about to be
// created.
std::expected<std::string, std::string> safe_project_path(const std::string& folder,
                                                          const std::string& relative) {
  struct stat info {};
  if (folder.empty() || ::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    return std::unexpected("프로젝트 폴더를 찾을 수 없습니다.");
  }
  if (!relative.empty() && relative.front() == '/') {
    return std::unexpected("프로젝트 폴더 밖의 파일은 사용할 수 없습니다.");
  }
  for (const Component& component : split_components(relative)) {
    // Any ".." is refused, even in "a/../b.html", which would stay inside; nothing is normalised.
    if (component.kind == ComponentKind::kParent) {
      return std::unexpected("프로젝트 폴더 밖의 파일은 사용할 수 없습니다.");
    }
  }
  // An empty `relative` passes the checks above and is refused here, having no extension.
  if (is_blocked_project_path(relative) || !is_allowed_editable_file(relative)) {
    return std::unexpected("수업용 웹 파일만 만들거나 저장할 수 있습니다.");
  }
  std::string joined = folder;
  // back() needs a folder that is not empty, which the first check ensures. A folder given with
  // its slash does not get a second one.
  if (joined.back() != '/') joined += '/';
  joined += relative;
  return joined;
}

}  // namespace tolami
