/*
 * Checks the steps from a request path to a file path, and from the page's answer to a response,
 * with tables of inputs and expected results. The loops use EXPECT rather than ASSERT, so a
 * failing row does not hide the rows after it. The tests depend on no order and keep no state
 * between them.
 */
#include "virtual_files.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace tolami {
namespace {

// Expected result for refused input. It is not the same as an optional holding "", which is what
// decoding an empty text gives.
constexpr std::optional<std::string> kFails = std::nullopt;

// The prefix counts only with a slash on both sides, so "/virtual-server" and
// "/virtual-server-x/a.html" are both refused.
TEST(VirtualFiles, AddressesUnderThePrefixAnywhere) {
  const std::pair<const char*, bool> cases[] = {
      {"/virtual-server/index.html", true},
      {"/app/virtual-server/", true},
      {"/virtual-server", false},
      {"/virtual-server-x/a.html", false},
      {"/index.html", false},
      {"", false},
  };
  for (const auto& [path, virtual_server] : cases) {
    // Every row fails at this same line, so the path is added to the message to tell them apart.
    EXPECT_EQ(is_virtual_server_path(path), virtual_server) << path;
  }
}

// A second prefix stays in the file path, because only the first one is cut off. index.html is
// added when the rest is empty or ends in a slash.
TEST(VirtualFiles, FilePathFollowsTheFirstPrefixDecoded) {
  const std::pair<std::string, std::optional<std::string>> cases[] = {
      {"/virtual-server/", "index.html"},
      {"/virtual-server/sub/", "sub/index.html"},
      {"/virtual-server/css/style.css", "css/style.css"},
      {"/base/virtual-server/a.html", "a.html"},
      {"/virtual-server/x/virtual-server/a.html", "x/virtual-server/a.html"},
      {"/virtual-server/a%20b.html", "a b.html"},
      {"/virtual-server/%ED%95%9C%EA%B8%80.html", "\xED\x95\x9C\xEA\xB8\x80.html"},
      {"/virtual-server/%2e%2e/a.html", "../a.html"},  // the page's map decides, not this
      {"/virtual-server/a+b.html", "a+b.html"},
      // Decoded after the default is added: an encoded slash does not earn index.html.
      {"/virtual-server/sub%2F", "sub/"},
      {"/virtual-server/%zz.html", kFails},
      {"/virtual-server/a%2", kFails},
      {"/virtual-server/a%", kFails},
      {"/virtual-server/%FF.html", kFails},        // not UTF-8
      {"/virtual-server/%C0%AF.html", kFails},     // overlong
      {"/virtual-server/%ED%A0%80.html", kFails},  // surrogate
      {"/virtual-server/a%00.html", kFails},       // NUL
      {"/index.html", kFails},                     // no prefix
  };
  for (const auto& [path, file] : cases) EXPECT_EQ(virtual_file_path(path), file) << path;
}

// Two conditions must hold: two hex digits after each percent sign, and decoded bytes that form
// UTF-8. "%E2%82" meets the first but not the second.
TEST(VirtualFiles, DecodeUriComponentEscapes) {
  const std::pair<std::string, std::optional<std::string>> cases[] = {
      {"", ""},
      {"plain", "plain"},
      {"%41%62%2F", "Ab/"},
      {"%e2%82%ac", "\xE2\x82\xAC"},  // lower-case hex digits
      {"%25zz", "%zz"},               // decoded once
      {"100%", kFails},
      {"%4", kFails},
      {"%G1", kFails},
      {"%1G", kFails},
      {"%E2%82", kFails},  // a cut sequence
  };
  for (const auto& [text, decoded] : cases) EXPECT_EQ(decode_uri_component(text), decoded) << text;
}

// Flattens a response to one string, so one comparison covers all four fields. Refusals are
// thereby also checked for a flag that is not set.
std::string describe(const VirtualResponse& r) {
  return std::to_string(r.status) + " | " + std::string(r.content_type) + " | " + r.body +
         (r.no_cache ? " | no-cache" : "");
}

// Status 0 with an empty message becomes a 404 with a default text naming the file, while 500 and
// "boom" pass through unchanged. Refusals are plain text even for a .css path.
TEST(VirtualFiles, ResponsesFromThePageAnswer) {
  const std::pair<VirtualResponse, std::string> cases[] = {
      {virtual_file_found("index.html", "<h1>"),
       "200 | text/html; charset=utf-8 | <h1> | no-cache"},
      // The worker's shorter table: webp is not named.
      {virtual_file_found("img/cat.webp", "RIFF"),
       "200 | application/octet-stream | RIFF | no-cache"},
      {virtual_file_refused("a.css", 404, "파일을 찾을 수 없습니다: a.css"),
       "404 | text/plain; charset=utf-8 | 파일을 찾을 수 없습니다: a.css"},
      {virtual_file_refused("a.css", 500, "boom"), "500 | text/plain; charset=utf-8 | boom"},
      {virtual_file_refused("img/a b.png", 0, ""),
       "404 | text/plain; charset=utf-8 | 파일을 찾을 수 없습니다: img/a b.png"},
      {virtual_no_client(),
       "404 | text/plain; charset=utf-8 | 이 미리보기는 톨라미 스쿨 앱이 열려 있을 때만 보여요. "
       "톨라미 스쿨 앱으로 돌아가서 [미리보기 새 창]을 다시 눌러 주세요."},
  };
  for (const auto& [response, expected] : cases) EXPECT_EQ(describe(response), expected);
}

}  // namespace
}  // namespace tolami
