#include "utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace tolami {
namespace {

TEST(Utf8, LossyReplacesEachMaximalIllFormedSubpart) {
  const std::string r = "\xEF\xBF\xBD";  // U+FFFD
  const std::pair<std::string, std::string> cases[] = {
      {"index.html", "index.html"},
      {"\xed\x95\x9c\xea\xb8\x80 \xf0\x9f\x98\x80", "\xed\x95\x9c\xea\xb8\x80 \xf0\x9f\x98\x80"},
      {"caf\xff.css", "caf" + r + ".css"},
      {"caf\xC3", "caf" + r},               // sequence cut short at the end
      {"\xf0\x9f\x98.js", r + ".js"},       // one replacement for the cut prefix
      {"\xC0\xAF", r + r},                  // overlong form: each byte on its own
      {"\xE0\x80\x80", r + r + r},          // overlong three-byte form
      {"\xED\xA0\x80", r + r + r},          // surrogate
      {"\xF4\x90\x80\x80", r + r + r + r},  // above U+10FFFF
      {"\xE2\x82x", r + "x"},
  };
  for (const auto& [bytes, text] : cases) EXPECT_EQ(utf8_lossy(bytes), text) << bytes;
}

TEST(Utf8, ValidityFollowsTheSameBoundaries) {
  const std::pair<std::string, bool> cases[] = {
      {"", true},
      {"index.html", true},
      {"\xed\x95\x9c\xea\xb8\x80", true},  // two Hangul syllables
      {"\xf0\x9f\x98\x80", true},          // U+1F600, four bytes
      {"\xF4\x8F\xBF\xBF", true},          // U+10FFFF, the last code point
      {"\xEF\xBF\xBE", true},              // a noncharacter is still UTF-8
      {std::string("a\0b", 3), true},      // NUL is a code point; callers refuse it
      {"caf\xff", false},
      {"caf\xC3", false},           // cut short at the end
      {"\xC0\xAF", false},          // overlong
      {"\xE0\x80\x80", false},      // overlong three-byte form
      {"\xED\xA0\x80", false},      // surrogate
      {"\xF4\x90\x80\x80", false},  // above U+10FFFF
      {"\x80", false},              // continuation byte alone
  };
  for (const auto& [bytes, valid] : cases) EXPECT_EQ(is_valid_utf8(bytes), valid) << bytes;
}

}  // namespace
}  // namespace tolami
