// What one project-server request asks for, decided from its raw bytes alone: no file is
// looked at, so the whole table of requests can be checked without a socket.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tolami {

// The one byte range a GET asked for (RFC 9110 section 14.1.2): "bytes=first-last",
// "bytes=first-" (to the end) or "bytes=-count" (the last `count` bytes). A number too large
// for 64 bits counts as the largest one.
struct ByteRange {
  enum class Kind { kFromTo, kFrom, kLast };
  Kind kind = Kind::kFrom;
  std::uint64_t first = 0;  // kFromTo, kFrom
  std::uint64_t last = 0;   // kFromTo
  std::uint64_t count = 0;  // kLast
  bool operator==(const ByteRange&) const = default;
};

// A status of 200 means "serve `relative_path` if it names a readable regular file inside
// the folder" (only the part `range` names, when there is one); any other status is a
// refusal whose plain-text body is `message`.
struct RequestRoute {
  std::uint16_t status = 200;
  bool head = false;
  std::string_view message;
  std::string relative_path;
  std::optional<ByteRange> range;
};

// What a file of `size` bytes answers to a range: all of it (no range, or one that selects
// the whole of an empty file), the part from `first` of `length` bytes, or nothing (416:
// the range starts at or past the end, or asks for the last 0 bytes).
struct RangeAnswer {
  enum class Kind { kWhole, kPart, kUnsatisfiable };
  Kind kind = Kind::kWhole;
  std::uint64_t first = 0;
  std::uint64_t length = 0;
  bool operator==(const RangeAnswer&) const = default;
};
RangeAnswer select_range(const std::optional<ByteRange>& range, std::uint64_t size);

// Reads the request line (up to the first line feed): the method must be GET or HEAD; the
// target loses its query and leading slashes, is percent-decoded once (bytes that are not
// UTF-8 become U+FFFD), gets "index.html" when it is empty or ends in "/", and must stay
// inside the folder and name a class web file under the path rules.
//
// A Host line among the header lines must name this computer: "localhost", "127.0.0.1" or
// "[::1]", alone or with ":" and `server_port`. Any other name is refused before the target
// is looked at: a web page the pupil opens could point a name of its own at 127.0.0.1 (DNS
// rebinding) and read the project through it. A request without a Host line (HTTP/1.0, or
// no version at all) is routed as it stands.
//
// A GET's one Range line of one byte range (a video's seek) gives `range`. Anything else is
// served whole, as RFC 9110 lets a server do: several ranges, a malformed or unknown range,
// two Range lines, a Range with If-Range (nothing is sent that it could match), and HEAD.
RequestRoute route_request(std::string_view request, std::uint16_t server_port);

// Whether `bytes` hold a request's whole head: the empty line that ends the header lines, or
// a request line without a protocol version, which has no header lines.
bool is_request_head_complete(std::string_view bytes);

// The same for a head that arrives in pieces: `checked` (0 at first) is where the lines not
// yet looked at begin, and moves past the lines found complete, so each byte is looked at once.
bool is_request_head_complete(std::string_view bytes, std::size_t& checked);

}  // namespace tolami
