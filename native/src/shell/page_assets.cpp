/*
 * Looks page files up by binary search in a sorted table and decompresses each one whole from a
 * single shared blob. The start-up check takes the same path as an ordinary read, then discards
 * the page.
 */
#include "page_assets.h"

#include <brotli/decode.h>

#include <algorithm>

extern "C" const unsigned char tolami_page_blob[];

namespace tolami {
namespace {

const embedded::PageAssetEntry* find_entry(std::string_view path) {
  const auto* begin = embedded::kPageAssetEntries;
  const auto* end = begin + embedded::kPageAssetEntryCount;
  const auto* it = std::lower_bound(begin, end, path, [](const auto& entry, std::string_view p) {
    return std::string_view(entry.url_path) < p;
  });
  // The search yields the first entry not below the path, so equality must still be tested: with
  // "/a" and "/c" in the table, "/b" lands on "/c".
  return it != end && std::string_view(it->url_path) == path ? it : nullptr;
}

}  // namespace

std::expected<std::string, PageFileError> read_page_file(std::string_view path) {
  const auto* entry = find_entry(path);
  if (!entry) return std::unexpected(PageFileError::kNotFound);
  std::string content(entry->size, '\0');
  // Goes in as the buffer's capacity and comes out as the bytes written, so a shorter result than
  // the table records also counts as corrupt.
  std::size_t decoded = content.size();
  const auto result =
      BrotliDecoderDecompress(entry->compressed_size, tolami_page_blob + entry->offset, &decoded,
                              reinterpret_cast<std::uint8_t*>(content.data()));
  if (result != BROTLI_DECODER_RESULT_SUCCESS || decoded != entry->size) {
    return std::unexpected(PageFileError::kCorrupt);
  }
  return content;
}

std::expected<void, std::string> check_page_files(std::string_view start_page) {
  auto page = read_page_file(start_page);
  if (page) return {};
  return std::unexpected(std::string(start_page) + (page.error() == PageFileError::kNotFound
                                                        ? " is not among the embedded page files"
                                                        : " cannot be decompressed"));
}

}  // namespace tolami
