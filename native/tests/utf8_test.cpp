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

// The one decoder: the request line's white space (U+3000, U+00A0) is found through it too.
TEST(Utf8, DecodesEachSequenceToItsCodePointOrItsIllFormedLength) {
  struct Case {
    std::string bytes;
    char32_t code_point;
    std::size_t length;
    std::size_t ill_formed;
  };
  const Case cases[] = {
      {"a", U'a', 1, 0},
      {"\xC2\xA0x", 0xA0, 2, 0},       // the rest is not part of it
      {"\xE3\x80\x80", 0x3000, 3, 0},  // ideographic space
      {"\xed\x95\x9c", 0xD55C, 3, 0},  // a Hangul syllable
      {"\xf0\x9f\x98\x80", 0x1F600, 4, 0},
      {"\xF4\x8F\xBF\xBF", 0x10FFFF, 4, 0},
      {"\xff", 0, 0, 1},
      {"\xf0\x9f\x98", 0, 0, 3},  // cut short: the prefix is one subpart
      {"\xE0\x80\x80", 0, 0, 1},  // overlong: the lead alone
      {"\xE2\x82x", 0, 0, 2},
  };
  for (const Case& c : cases) {
    const Utf8Sequence sequence = decode_utf8_sequence(c.bytes);
    EXPECT_EQ(sequence.code_point, c.code_point) << c.bytes;
    EXPECT_EQ(sequence.length, c.length) << c.bytes;
    EXPECT_EQ(sequence.ill_formed, c.ill_formed) << c.bytes;
  }
}

}  // namespace
}  // namespace tolami
