/*
 * Decides which names and paths inside a project folder may be used. split_components cuts a path
 * into typed parts, and the tests for blocked names, extensions and parent steps work on those
 * parts, so they agree on what a component is. The two safe_ functions combine the tests and
 * return either the joined path or the message for the pupil.
 */
#include "path_rules.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include "bridge_contract.h"
#include "messages.h"
#include "posix_files.h"
#include "utf8.h"

namespace tolami {
namespace {

enum class ComponentKind { kRoot, kCurrent, kParent, kName };

// `text` points into the path that was split, so a component must not outlive that string.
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
  // After a root, "." is no longer first: "/./a" gives the root and "a", while "./a" gives a
  // current part and "a".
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

}  // namespace

std::string ascii_lower(std::string_view text) {
  std::string lowered(text);
  for (char& c : lowered) {
    // Only A-Z change, whatever the locale, so the bytes of multi-byte UTF-8 characters stay
    // intact.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lowered;
}

bool is_blocked_name(std::string_view name) {
  if (name.empty()) return false;
  if (name.front() == '.') return true;
  // The name is lowered but the table is not, so an entry of kBlockedNames matches only if it is
  // written in lower case.
  const std::string lowered = ascii_lower(name);
  return std::ranges::find(contract::kBlockedNames, lowered) != std::end(contract::kBlockedNames);
}

bool is_blocked_project_path(std::string_view path) {
  // Invalid UTF-8 would become U+FFFD before the test; that never changes the outcome,
  // since a replacement character can neither start with "." nor match an ASCII name.
  for (const Component& component : split_components(path)) {
    // Without the test of the kind, "." and ".." would count as hidden names because they start
    // with a dot. The safe_ functions refuse ".." themselves, with another message.
    if (component.kind == ComponentKind::kName && is_blocked_name(component.text)) return true;
  }
  return false;
}

std::string extension(std::string_view path) {
  const std::vector<Component> components = split_components(path);
  if (components.empty() || components.back().kind != ComponentKind::kName) return {};
  std::string_view name = components.back().text;
  const size_t dot = name.rfind('.');
  // A leading dot marks a hidden name, not an extension: ".html" has none, while "a.min.JS" gives
  // "js".
  if (dot == std::string_view::npos || dot == 0) return {};
  const std::string_view ext = name.substr(dot + 1);
  if (!is_valid_utf8(ext)) return {};
  return ascii_lower(ext);
}

bool is_allowed_editable_file(std::string_view path) {
  const std::string ext = extension(path);
  return std::ranges::find(contract::kProjectFileExtensions, ext) !=
         std::end(contract::kProjectFileExtensions);
}

std::expected<std::string, std::string> safe_project_path(const std::string& folder,
                                                          const std::string& relative) {
  // The order of the checks decides which message the pupil sees: a missing folder first, then a
  // path leading outside, then a name or type that is not allowed.
  if (!is_directory(folder)) return std::unexpected(std::string(messages::kFolderNotFound));
  const auto outside = std::unexpected(std::string(messages::kOutsideProject));
  if (!relative.empty() && relative.front() == '/') return outside;
  for (const Component& component : split_components(relative)) {
    // Any ".." is refused, even in "a/../b.html", which would end up inside the folder again.
    if (component.kind == ComponentKind::kParent) return outside;
  }
  // A NUL byte would end the name at the system call, so that another file than the
  // checked one would be written, renamed or deleted.
  if (relative.find('\0') != std::string::npos || is_blocked_project_path(relative) ||
      !is_allowed_editable_file(relative)) {
    return std::unexpected(std::string(messages::kNotClassWebFile));
  }
  return join_path(folder, relative);
}

std::expected<std::string, std::string> safe_project_folder_path(const std::string& folder,
                                                                 const std::string& relative) {
  if (!is_directory(folder)) return std::unexpected(std::string(messages::kFolderNotFound));
  const auto outside = std::unexpected(std::string(messages::kOutsideProject));
  if (!relative.empty() && relative.front() == '/') return outside;
  // "" and "." contain no name and would stand for the project folder itself, so at least one
  // named component is required.
  bool named = false;
  for (const Component& component : split_components(relative)) {
    if (component.kind == ComponentKind::kParent) return outside;
    if (component.kind == ComponentKind::kName) named = true;
  }
  // The same tests as for a file except the extension, which a folder need not have.
  if (!named || relative.find('\0') != std::string::npos || is_blocked_project_path(relative)) {
    return std::unexpected(std::string(messages::kFolderNameRefused));
  }
  return join_path(folder, relative);
}

}  // namespace tolami
