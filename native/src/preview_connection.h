// Answering one accepted connection of the preview server: the request's head is read, one
// HTTP/1.1 response is sent, then the connection is closed.
#pragma once

#include <string>

#include "posix_files.h"

namespace tolami {

// Reads one request's head from `connection`, answers it from `folder` and closes the
// connection. Nothing is sent when the client closes or times out before sending anything.
void handle_connection(UniqueFd connection, const std::string& folder);

}  // namespace tolami
