// Which names and paths inside a project folder the host may touch. Pure functions:
// only safe_project_path looks at the disk, and only to see that the folder exists.
#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace tolami {

// Hidden names (leading ".") and tool-chain names such as "node_modules" or "dist",
// compared as whole names with only A-Z folded. The empty name is not blocked.
bool is_blocked_name(std::string_view name);

// True when any ordinary component of a "/"-separated path is a blocked name. A leading
// "." component, "..", and the root are not tested.
bool is_blocked_project_path(std::string_view path);

// The text with A-Z lower-cased and every other byte as it is.
std::string ascii_lower(std::string_view text);

// Lower-cased extension of the last component ("" when there is none; ".htaccess" has none,
// nor has an extension that is not valid UTF-8).
std::string extension(std::string_view path);

// True for the 21 web file types pupils work with (html, css, js, images, media, fonts...).
bool is_allowed_editable_file(std::string_view path);

// `folder` joined with `relative`, or the Korean message for the first failed check:
// folder missing, path leaving the folder, or a blocked or disallowed file (a NUL byte in
// `relative` counts as disallowed, one in `folder` as missing). Lexical only.
std::expected<std::string, std::string> safe_project_path(const std::string& folder,
                                                          const std::string& relative);

// `folder` joined with `relative` for a folder to be made inside it (its parents included), or
// the Korean message for the first failed check: folder missing, path leaving the folder, or
// a blocked name, a NUL byte or no name at all (kFolderNameRefused). Lexical only; no type rule.
std::expected<std::string, std::string> safe_project_folder_path(const std::string& folder,
                                                                 const std::string& relative);

}  // namespace tolami
