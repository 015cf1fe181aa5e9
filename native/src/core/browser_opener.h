// Opening a page in the system browser.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "posix_files.h"
#include "project_server.h"

namespace tolami {

// Whether `url` is an address of the project server listening on `port`: "http://", the host
// "localhost" or "127.0.0.1", no user part, ":" and exactly that port, then
// nothing or a path of printable ASCII characters other than space and backslash. Anything
// else (another host behind a user part, another local port, a scheme that the browser
// would hand to another program) is refused.
bool is_project_server_url(std::string_view url, std::uint16_t port);

// Opens `url` in the system browser if it is an address of the running project server.
Status open_project_url(const std::string& url, ServerStore& store);

// Starts the platform's URL opener (xdg-open, or open on macOS) with `url` as its only
// argument, without a shell and without waiting for it; only a failure to start counts.
Status open_in_browser(const std::string& url);

}  // namespace tolami
