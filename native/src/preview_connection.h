// Answering one accepted connection of the preview server: the request's head is read, one
// HTTP/1.1 response is sent, then the connection is closed.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "posix_files.h"

namespace tolami {

// Reads one request's head from `connection`, answers it from `folder` and closes the
// connection. Nothing is sent when the client closes or times out before sending anything.
void handle_connection(UniqueFd connection, const std::string& folder);

// Writes the status line, the four header fields and, unless `send_body` is false (HEAD),
// the body. Write errors are ignored.
void write_response(int connection, std::uint16_t status, std::string_view content_type,
                    std::string_view body, bool send_body = true);

}  // namespace tolami
