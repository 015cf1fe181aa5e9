// UTF-8 checks for names and paths that arrive as bytes: file names on disk, request
// lines, decoded URI components.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tolami {

// True when `bytes` is well-formed UTF-8 (no overlong forms, surrogates or code points
// above U+10FFFF).
bool is_valid_utf8(std::string_view bytes);

// The sequence that starts `bytes` (not empty): its code point and its length in bytes when it
// is well-formed; otherwise `length` 0 and `ill_formed` the length of its maximal ill-formed
// subpart (at least 1), which utf8_lossy() replaces with one U+FFFD.
struct Utf8Sequence {
  char32_t code_point = 0;
  std::size_t length = 0;
  std::size_t ill_formed = 0;
};
Utf8Sequence decode_utf8_sequence(std::string_view bytes);

// `bytes` as UTF-8 text: every maximal ill-formed sequence becomes one U+FFFD, the way file
// names that are not UTF-8 are shown to the page.
std::string utf8_lossy(std::string_view bytes);

}  // namespace tolami
