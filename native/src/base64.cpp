/*
 * Decodes base64 strictly, in two steps. The size check settles length and padding from the
 * outside of the text; the decoder then looks each character up in a table built at compile time
 * and packs four 6-bit values into three bytes. The decoder needs the size check first, because
 * its groups of four and its output buffer rely on that result.
 */
#include "base64.h"

#include <array>
#include <cstdint>

namespace tolami {
namespace {

constexpr std::uint8_t kNotInAlphabet = 0xFF;

constexpr std::array<std::uint8_t, 256> make_values() {
  std::array<std::uint8_t, 256> values{};
  values.fill(kNotInAlphabet);
  constexpr std::string_view alphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (std::size_t i = 0; i < alphabet.size(); ++i) {
    values[static_cast<unsigned char>(alphabet[i])] = static_cast<std::uint8_t>(i);
  }
  return values;
}

constexpr std::array<std::uint8_t, 256> kValues = make_values();

// Counts two "=" at most. A third stays in the part base64_decoded_size searches, so "A===" is
// refused there.
std::size_t padding_of(std::string_view text) {
  if (text.ends_with("==")) return 2;
  return text.ends_with('=') ? 1 : 0;
}

}  // namespace

std::optional<std::size_t> base64_decoded_size(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  const std::size_t padding = padding_of(text);
  if (text.substr(0, text.size() - padding).find('=') != std::string_view::npos) {
    return std::nullopt;
  }
  return text.size() / 4 * 3 - padding;
}

std::optional<std::string> decode_base64(std::string_view text) {
  const auto size = base64_decoded_size(text);
  if (!size) return std::nullopt;
  const std::size_t padding = padding_of(text);
  std::string bytes;
  bytes.resize(*size);
  std::size_t out = 0;
  for (std::size_t at = 0; at < text.size(); at += 4) {
    const bool last = at + 4 == text.size();
    const std::size_t used = last ? 4 - padding : 4;
    std::uint32_t group = 0;
    for (std::size_t i = 0; i < 4; ++i) {
      // Padding places count as zero, so a group always fills 24 bits. "TQ==" gives 0x4D0000, one
      // byte 0x4D; "TR==" gives 0x4D1000, whose low 16 bits are not zero, and is refused.
      std::uint8_t value = 0;
      if (i < used) {
        value = kValues[static_cast<unsigned char>(text[at + i])];
        if (value == kNotInAlphabet) return std::nullopt;
      }
      group = (group << 6) | value;
    }
    // The bits a padded group leaves over must be zero, so that each byte string has one
    // spelling.
    if (last && padding > 0 && (group & ((1u << (8 * padding)) - 1)) != 0) return std::nullopt;
    const std::size_t produced = used - 1;
    for (std::size_t i = 0; i < produced; ++i) {
      bytes[out++] = static_cast<char>((group >> (16 - 8 * i)) & 0xFF);
    }
  }
  return bytes;
}

}  // namespace tolami
