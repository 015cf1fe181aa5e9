// Base64 (RFC 4648, the standard alphabet with "=" padding), as a page's FileReader writes it:
// the form in which a file's bytes cross the window's bridge, whose messages carry text.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tolami {

// How many bytes `text` decodes to, from its length and padding alone; nullopt when its form
// is not base64's (a length that is not a multiple of 4, padding that is not at the end).
std::optional<std::size_t> base64_decoded_size(std::string_view text);

// The bytes, or nullopt for anything that is not strict base64 (a character outside the
// alphabet, white space, padding in the middle, non-zero bits in the padded tail).
std::optional<std::string> decode_base64(std::string_view text);

}  // namespace tolami
