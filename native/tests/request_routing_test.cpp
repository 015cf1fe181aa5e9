/*
 * Raw request bytes go in and a decision comes out: these table tests pin down what route_request
 * answers and when is_request_head_complete says that enough bytes have arrived to ask it. No
 * socket or file is touched, so each row is just bytes plus the expected result. The first table
 * covers method, path decoding and file admission, the second the Host check, and the third the
 * end of the head, both in one call and byte by byte. The tests share the refusal texts and the
 * port but no mutable state, so they can run in any order.
 */
#include "request_routing.h"

#include <gtest/gtest.h>

#include <string>

namespace tolami {
namespace {

// The refusal texts are compared whole, so a change of wording in the router must be made here
// too.
constexpr std::string_view kOnlyGet = "GET 요청만 사용할 수 있습니다.";
constexpr std::string_view kOutside = "폴더 밖의 파일은 열 수 없습니다.";
constexpr std::string_view kClassOnly = "수업용 웹 파일만 열 수 있습니다.";
constexpr std::string_view kForeignHost = "localhost 주소로만 열 수 있습니다.";
// The Host rows below spell this number out as text. Changing it here alone would turn rows such
// as "localhost:41234" into refusals.
constexpr std::uint16_t kPort = 41234;

// One request and the full answer expected for it. The path is a std::string, not a C string,
// because one row expects a NUL byte inside it.
struct RouteCase {
  const char* name;
  std::string request;
  std::uint16_t status;
  bool head;
  std::string_view message;   // refusals
  std::string relative_path;  // 200
};

// Flattens the four fields into one string, so a single comparison covers them all and a mismatch
// shows the whole route. The "root" row gives "200 GET |index.html". "GET" here only means that
// head is false: a refused POST also prints "405 GET ".
std::string describe(const RequestRoute& route) {
  return std::to_string(route.status) + (route.head ? " HEAD " : " GET ") +
         std::string(route.message) + "|" + route.relative_path;
}

// The socket table in project_server_test.cpp sends the same requests through a running
// server; this one needs no files, so "which file" and "what was read" stay apart.
TEST(RouteRequest, DecidesFromTheRequestBytesAlone) {
  // Rows often work in pairs. Escapes are decoded once and the checks apply to the result:
  // "%2e%2e" becomes ".." and is refused, while "%252e%252e" becomes the plain name "%2e%2e" and
  // passes. Raw leading slashes are dropped, but one that appears by decoding "%2F" is refused. A
  // broken escape stays literal, so "%zz.html" still ends in ".html" while "a.html%" does not. In
  // the NUL row the length 15 is 10 + 1 + 4; without it the string would stop at "index.html".
  const RouteCase cases[] = {
      {"root", "GET / HTTP/1.1\r\nHost: localhost\r\n\r\n", 200, false, "", "index.html"},
      {"query dropped", "GET /?x=1 HTTP/1.1\r\n\r\n", 200, false, "", "index.html"},
      {"leading slashes", "GET //index.html HTTP/1.1\r\n\r\n", 200, false, "", "index.html"},
      {"current folder step", "GET /./index.html HTTP/1.1\r\n\r\n", 200, false, "", "./index.html"},
      {"folder with slash", "GET /sub/ HTTP/1.1\r\n\r\n", 200, false, "", "sub/index.html"},
      {"folder without slash", "GET /sub HTTP/1.1\r\n\r\n", 403, false, kClassOnly, ""},
      {"encoded space", "GET /a%20b.html HTTP/1.1\r\n\r\n", 200, false, "", "a b.html"},
      {"bad escape literal", "GET /%zz.html HTTP/1.1\r\n\r\n", 200, false, "", "%zz.html"},
      {"escape cut at the end", "GET /a.html% HTTP/1.1\r\n\r\n", 403, false, kClassOnly, ""},
      {"plus stays", "GET /a+b.html HTTP/1.1\r\n\r\n", 200, false, "", "a+b.html"},
      {"decoded once", "GET /%252e%252e/x.html HTTP/1.1\r\n\r\n", 200, false, "", "%2e%2e/x.html"},
      {"invalid utf-8 replaced", "GET /caf%FF.html HTTP/1.1\r\n\r\n", 200, false, "",
       "caf\xEF\xBF\xBD.html"},
      {"truncated sequence is one replacement", "GET /caf%E2%82.html HTTP/1.1\r\n\r\n", 200, false,
       "", "caf\xEF\xBF\xBD.html"},
      {"korean name", "GET /%ED%95%9C.html HTTP/1.1\r\n\r\n", 200, false, "", "\xED\x95\x9C.html"},
      {"parent step", "GET /../x.html HTTP/1.1\r\n\r\n", 403, false, kOutside, ""},
      {"encoded parent", "GET /%2e%2e/x.html HTTP/1.1\r\n\r\n", 403, false, kOutside, ""},
      {"inner parent", "GET /sub/%2E%2E/index.html HTTP/1.1\r\n\r\n", 403, false, kOutside, ""},
      {"encoded leading slash", "GET /%2Fetc/x.html HTTP/1.1\r\n\r\n", 403, false, kOutside, ""},
      {"blocked folder", "GET /node_modules/lib.js HTTP/1.1\r\n\r\n", 403, false, kClassOnly, ""},
      {"hidden name", "GET /.env.js HTTP/1.1\r\n\r\n", 403, false, kClassOnly, ""},
      {"type not admitted", "GET /notes.bin HTTP/1.1\r\n\r\n", 403, false, kClassOnly, ""},
      {"hash is not special", "GET /index.html#top HTTP/1.1\r\n\r\n", 403, false, kClassOnly, ""},
      // The NUL byte stays in the path; the file system layer then finds no such file.
      {"nul byte kept", "GET /index.html%00.png HTTP/1.1\r\n\r\n", 200, false, "",
       std::string("index.html\0.png", 15)},
      {"upper-case extension", "GET /Page.HTML HTTP/1.1\r\n\r\n", 200, false, "", "Page.HTML"},
      {"bare line feeds", "GET /app.js HTTP/1.1\nHost: localhost\n\n", 200, false, "", "app.js"},
      {"no protocol version", "GET /style.css\r\n\r\n", 200, false, "", "style.css"},
      {"only the method", "GET\r\n\r\n", 200, false, "", "index.html"},
      {"leading white space", "  GET / HTTP/1.1\r\n\r\n", 200, false, "", "index.html"},
      {"unicode white space separates", "GET\xC2\xA0/style.css HTTP/1.1\r\n\r\n", 200, false, "",
       "style.css"},
      {"ideographic space separates", "GET\xE3\x80\x80/a.css HTTP/1.1\r\n\r\n", 200, false, "",
       "a.css"},
      {"only the first line counts", "GET /a.css\r\nGET /b.css\r\n\r\n", 200, false, "", "a.css"},
      {"lower-case method", "get / HTTP/1.1\r\n\r\n", 405, false, kOnlyGet, ""},
      {"post", "POST /index.html HTTP/1.1\r\nContent-Length: 3\r\n\r\nabc", 405, false, kOnlyGet,
       ""},
      {"empty request line", "\r\nGET / HTTP/1.1\r\n\r\n", 405, false, kOnlyGet, ""},
      {"empty request", "", 405, false, kOnlyGet, ""},
      {"head", "HEAD /index.html HTTP/1.1\r\n\r\n", 200, true, "", "index.html"},
      // A refused HEAD still sends no body.
      {"head outside", "HEAD /../x.html HTTP/1.1\r\n\r\n", 403, true, kOutside, ""},
      {"head not admitted", "HEAD /a.exe HTTP/1.1\r\n\r\n", 403, true, kClassOnly, ""},
  };
  // The expected side is built as a RequestRoute too, so both sides pass through the same
  // formatting.
  for (const RouteCase& c : cases) {
    RequestRoute expected;
    expected.status = c.status;
    expected.head = c.head;
    expected.message = c.message;
    expected.relative_path = c.relative_path;
    EXPECT_EQ(describe(route_request(c.request, kPort)), describe(expected)) << "case: " << c.name;
  }
}

// A page of another site can point a name of its own at 127.0.0.1 and have the pupil's
// browser ask this server for the project; only names of this computer are served.
TEST(RouteRequest, ServesOnlyHostNamesOfThisComputer) {
  // Each row holds whole header lines with their own line ends, or nothing. A port may be left
  // out, but if a colon is there the port must be exactly kPort, so "localhost:" is refused. Case
  // and surrounding blanks do not matter. An absent Host line is served, an empty one is not, and
  // with several lines one foreign name is enough to refuse.
  const struct {
    std::string host_lines;
    bool served;
  } cases[] = {
      {"Host: localhost\r\n", true},
      {"Host: localhost:41234\r\n", true},
      {"Host: 127.0.0.1\r\n", true},
      {"Host: 127.0.0.1:41234\r\n", true},
      {"Host: [::1]\r\n", true},
      {"Host: [::1]:41234\r\n", true},
      {"host:LocalHost\r\n", true},
      {"HOST:   127.0.0.1:41234  \r\n", true},
      {"", true},  // no Host line: HTTP/1.0 clients
      {"Accept: */*\r\n", true},
      {"Host: localhost\r\nHost: localhost:41234\r\n", true},
      {"Host: evil.example\r\n", false},
      {"Host: 127.0.0.1.evil.example\r\n", false},
      {"Host: localhost.evil.example:41234\r\n", false},
      {"Host: localhost:8080\r\n", false},
      {"Host: localhost:\r\n", false},
      {"Host: localhost:41234x\r\n", false},
      {"Host: localhost.\r\n", false},
      {"Host: 127.0.0.2\r\n", false},
      {"Host: 0.0.0.0\r\n", false},
      {"Host: [::1]:8080\r\n", false},
      {"Host: \r\n", false},
      {"Host: localhost\r\nHost: evil.example\r\n", false},
      {"Accept: */*\r\nHost: evil.example\r\n", false},
  };
  for (const auto& c : cases) {
    for (const char* method : {"GET", "HEAD"}) {
      // The last "\r\n" is the blank line that ends the head. It works only because a non-empty
      // row already ends its own last line.
      const std::string request =
          std::string(method) + " /index.html HTTP/1.1\r\n" + c.host_lines + "\r\n";
      const RequestRoute route = route_request(request, kPort);
      if (c.served) {
        EXPECT_EQ(route.status, 200) << request;
        EXPECT_EQ(route.relative_path, "index.html") << request;
      } else {
        // The path is one that is served for a local name, so the Host line alone causes this
        // refusal.
        EXPECT_EQ(route.status, 403) << request;
        EXPECT_EQ(route.message, kForeignHost) << request;
        EXPECT_EQ(route.relative_path, "") << request;
        // The view makes this a comparison of text; two const char* would compare addresses.
        EXPECT_EQ(route.head, std::string_view(method) == "HEAD") << request;
      }
    }
  }
  // Lines after the end of the head are the body's, not Host lines.
  EXPECT_EQ(route_request("GET / HTTP/1.1\r\n\r\nHost: evil.example\r\n", kPort).status, 200);
}

TEST(RouteRequest, KnowsWhenTheHeadIsComplete) {
  // What ends the head depends on the first line. With a protocol version a blank line is needed,
  // so "GET / HTTP/1.1\r\n" is incomplete; without one the first line end is enough, so "GET
  // /style.css\r\n" is complete.
  const struct {
    std::string bytes;
    bool complete;
  } cases[] = {
      {"GET / HTTP/1.1\r\nHost: localhost\r\n\r\n", true},
      {"GET / HTTP/1.1\nHost: localhost\n\n", true},
      {"GET / HTTP/1.0\r\n\r\n", true},
      {"GET /style.css\r\n", true},  // no version, no header lines
      {"GET\r\n", true},
      {"GET / HTTP/1.1\r\nHost: localhost\r\n\r\nbody", true},
      {"", false},
      {"GET / HTTP/1.1", false},
      {"GET / HTTP/1.1\r\n", false},
      {"GET / HTTP/1.1\r\nHost: localhost\r\n", false},
      {"GET / HTTP/1.1\r\nHost: local", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_request_head_complete(c.bytes), c.complete) << c.bytes;
    // Fed a byte at a time, as a slow client sends it, the resumable form agrees.
    std::size_t checked = 0;
    // The empty row never enters the loop and keeps this false, which is its expected value.
    bool complete = false;
    // The variable end is a prefix length, so it runs up to and including size(). The loop stops
    // at the first true, as a reader would, so bytes after that point are not fed in.
    for (std::size_t end = 1; end <= c.bytes.size() && !complete; ++end) {
      // Each prefix starts at the same first byte, so a position reached in a shorter one still
      // fits the longer one.
      complete = is_request_head_complete(std::string_view(c.bytes).substr(0, end), checked);
    }
    EXPECT_EQ(complete, c.complete) << "byte by byte: " << c.bytes;
  }
}

}  // namespace
}  // namespace tolami
