// Opening a page in the system browser.
#pragma once

#include <string>

#include "posix_files.h"

namespace tolami {

// Opens `url` in the system browser if it starts with "http://localhost:" or
// "http://127.0.0.1:" and holds no NUL byte (which would end the argument early).
Status open_project_url(const std::string& url);

// Starts the platform's URL opener (xdg-open, or open on macOS) with `url` as its only
// argument, without a shell and without waiting for it; only a failure to start counts.
Status open_in_browser(const std::string& url);

}  // namespace tolami
