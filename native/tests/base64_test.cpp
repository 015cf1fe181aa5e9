/*
 * Checks the base64 decoder and its size calculation against fixed spellings: valid text must give
 * the exact bytes and a matching size, and text that is not strict base64 must give nothing.
 */
#include "base64.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace tolami {
namespace {

TEST(Base64, DecodesEveryPaddingAndEveryByte) {
  const struct {
    const char* text;
    std::string bytes;
  } cases[] = {
      {"", ""},
      {"Zg==", "f"},
      {"Zm8=", "fo"},
      {"Zm9v", "foo"},
      {"Zm9vYmFy", "foobar"},
      {"AAEC/w==", std::string("\x00\x01\x02\xff", 4)},
      {"+/+/", "\xfb\xff\xbf"},
      {"7ZWc6riA", "한글"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(base64_decoded_size(c.text), c.bytes.size()) << c.text;
    EXPECT_EQ(decode_base64(c.text), std::optional(c.bytes)) << c.text;
  }
  std::string all;
  for (int byte = 0; byte < 256; ++byte) all.push_back(static_cast<char>(byte));
  // The 256 bytes 0..255 as a browser's btoa() spells them.
  const char* spelled =
      "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8gISIjJCUmJygpKissLS4vMDEyMzQ1Njc4OTo7PD0+P0BB"
      "QkNERUZHSElKS0xNTk9QUVJTVFVWV1hZWltcXV5fYGFiY2RlZmdoaWprbG1ub3BxcnN0dXZ3eHl6e3x9fn+AgYKD"
      "hIWGh4iJiouMjY6PkJGSk5SVlpeYmZqbnJ2en6ChoqOkpaanqKmqq6ytrq+wsbKztLW2t7i5uru8vb6/wMHCw8TF"
      "xsfIycrLzM3Oz9DR0tPU1dbX2Nna29zd3t/g4eLj5OXm5+jp6uvs7e7v8PHy8/T19vf4+fr7/P3+/w==";
  EXPECT_EQ(decode_base64(spelled), std::optional(all));
}

TEST(Base64, RefusesAnythingButStrictBase64) {
  // "Zh==" is refused for its spare bits: Z and h are 011001 and 100001, so one byte leaves 0001
  // over, where strict spelling needs zeros. Ignoring them would make it a second spelling of "f".
  for (const char* text : {"Zg", "Zg=", "Zm9", "Z===", "====", "Zg==Zg==", "Z=g=", "Zm9v\n",
                           "Zm 9v", "Zm9v-_==", "Zm9\xc3\xa9", "Zh==", "Zm9=", "Zg=\x00"}) {
    EXPECT_EQ(decode_base64(text), std::nullopt) << text;
  }
  // The size is read from the form alone: a bad character is found only by decoding.
  EXPECT_EQ(base64_decoded_size("Zm9v-_=="), 4u);
  // Three characters are no whole group of four; the next one has four, but an '=' stands before
  // its last data character.
  EXPECT_EQ(base64_decoded_size("Zg="), std::nullopt);
  EXPECT_EQ(base64_decoded_size("Z=g="), std::nullopt);
}

}  // namespace
}  // namespace tolami
