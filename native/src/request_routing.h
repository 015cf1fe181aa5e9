// What one preview-server request asks for, decided from its raw bytes alone: no file is
// looked at, so the whole table of requests can be checked without a socket.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tolami {

// A status of 200 means "serve `relative_path` if it names a readable regular file inside
// the folder"; any other status is a refusal whose plain-text body is `message`.
struct RequestRoute {
  std::uint16_t status = 200;
  bool head = false;
  std::string_view message;
  std::string relative_path;
};

// Reads the request line (up to the first line feed): the method must be GET or HEAD; the
// target loses its query and leading slashes, is percent-decoded once (bytes that are not
// UTF-8 become U+FFFD), gets "index.html" when it is empty or ends in "/", and must stay
// inside the folder and name a class web file under the path rules.
RequestRoute route_request(std::string_view request);

}  // namespace tolami
