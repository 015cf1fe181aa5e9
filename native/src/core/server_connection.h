// Answering one accepted connection of the project server: the request's head is read, one
// HTTP/1.1 response is sent, then the connection is closed.
#pragma once

#include <string>

#include "posix_files.h"

namespace tolami {

// Reads one request's head from `connection`, answers it from `folder` and closes the
// connection. Nothing is sent when the client closes or times out before sending anything.
// The file is opened beneath the folder (a link that leads out of it is refused with 403,
// as a path out of it is) and streamed a step at a time; a GET's single byte range is
// answered with 206 and Content-Range, one that starts past the end with 416, and every
// file's answer says "Accept-Ranges: bytes". A send that fails (the client gone, or taking
// nothing for the send timeout) ends the response.
void handle_connection(UniqueFd connection, const std::string& folder);

}  // namespace tolami
