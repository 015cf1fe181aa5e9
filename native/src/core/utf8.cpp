/*
 * Turns raw bytes into checked UTF-8, one sequence at a time. decode_utf8_sequence() reports
 * either a length or an ill-formed count, never both above zero, and the two loops below advance
 * by whichever it gave.
 */
#include "utf8.h"

namespace tolami {

Utf8Sequence decode_utf8_sequence(std::string_view bytes) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(bytes[i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return {lead, 1, 0};
  size_t length = 0;
  char32_t code_point = 0;
  unsigned char low = 0x80, high = 0xBF;  // allowed range of the second byte
  // C0 and C1 could only start overlong forms, so they fall through to the last branch with stray
  // continuation bytes and F5 to FF.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code_point = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code_point = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code_point = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
  } else {
    return {0, 0, 1};
  }
  for (size_t i = 1; i < length; ++i) {
    if (i >= bytes.size()) return {0, 0, i};
    const unsigned char c = byte(i);
    const bool ok = i == 1 ? (c >= low && c <= high) : (c >= 0x80 && c <= 0xBF);
    if (!ok) return {0, 0, i};
    // Each later byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
    code_point = (code_point << 6) | (c & 0x3F);
  }
  return {code_point, length, 0};
}

bool is_valid_utf8(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    const Utf8Sequence sequence = decode_utf8_sequence(text.substr(i));
    if (sequence.length == 0) return false;
    i += sequence.length;
  }
  return true;
}

std::string utf8_lossy(std::string_view bytes) {
  if (is_valid_utf8(bytes)) return std::string(bytes);
  std::string text;
  text.reserve(bytes.size() + 8);
  for (size_t i = 0; i < bytes.size();) {
    const Utf8Sequence sequence = decode_utf8_sequence(bytes.substr(i));
    if (sequence.length == 0) {
      text += "\xEF\xBF\xBD";
      // At least 1, so the loop moves on; E2 82 41 skips two bytes and then reads 41 as "A".
      i += sequence.ill_formed;
    } else {
      text.append(bytes.substr(i, sequence.length));
      i += sequence.length;
    }
  }
  return text;
}

}  // namespace tolami
