// The in-window virtual server: requests under /virtual-server/ of the app's scheme ask the
// page for one project file, as the page's service worker does in a browser (WebKit allows
// no service workers on a custom scheme). This is the mapping from address to file path and
// from the page's answer to the response; the shell only carries them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tolami {

inline constexpr std::string_view kVirtualServerPrefix = "/virtual-server/";

// True when the (still encoded) URI path holds the prefix anywhere.
bool is_virtual_server_path(std::string_view uri_path);

// The project file the address asks for: what follows the first prefix, with "index.html"
// added when that is empty or ends in "/", URI-decoded. nullopt when there is no prefix or
// the decoding fails, where the worker's request fails as a network error.
std::optional<std::string> virtual_file_path(std::string_view uri_path);

// decodeURIComponent: every "%" must start an escape of two hex digits, and the decoded
// bytes must be UTF-8 without a NUL (no project file can have such a name).
std::optional<std::string> decode_uri_component(std::string_view text);

struct VirtualResponse {
  int status = 200;
  std::string_view content_type;
  std::string body;
  bool no_cache = false;  // the worker's three no-cache headers, on success only
};

// The page found the file: its bytes, typed by virtual_file_type.
VirtualResponse virtual_file_found(std::string_view file_path, std::string body);

// The page answered another status (0 when it gave none, read as 404) with `error` (when
// empty, "file not found" with the path).
VirtualResponse virtual_file_refused(std::string_view file_path, int status, std::string error);

// No page was there to ask.
VirtualResponse virtual_no_client();

}  // namespace tolami
