/*
 * Serves page files from one Brotli-compressed blob linked into the program. A lookup in the entry
 * table gives a file's offset and sizes, and its slice of the blob is decompressed into a new
 * string on every read. Content types come from the path's extension alone, without consulting the
 * table.
 */
#include "page_assets.h"

#include <brotli/decode.h>

#include <algorithm>
#include <array>
#include <utility>

extern "C" const unsigned char tolami_page_blob[];

namespace tolami {
namespace {

const embedded::PageAssetEntry* find_entry(std::string_view path) {
  const auto* begin = embedded::kPageAssetEntries;
  const auto* end = begin + embedded::kPageAssetEntryCount;
  // Binary search: the table must be sorted by url_path in byte order, or files that are present
  // would not be found.
  const auto* it = std::lower_bound(begin, end, path, [](const auto& entry, std::string_view p) {
    return std::string_view(entry.url_path) < p;
  });
  return it != end && std::string_view(it->url_path) == path ? it : nullptr;
}

}  // namespace

std::expected<std::string, PageFileError> read_page_file(std::string_view path) {
  const auto* entry = find_entry(path);
  if (!entry) return std::unexpected(PageFileError::kNotFound);
  std::string content(entry->size, '\0');
  // In and out: the room in the buffer going in, the bytes written coming back. A result shorter
  // than the table's size also counts as corrupt.
  std::size_t decoded = content.size();
  const auto result =
      BrotliDecoderDecompress(entry->compressed_size, tolami_page_blob + entry->offset, &decoded,
                              reinterpret_cast<std::uint8_t*>(content.data()));
  if (result != BROTLI_DECODER_RESULT_SUCCESS || decoded != entry->size) {
    return std::unexpected(PageFileError::kCorrupt);
  }
  return content;
}

bool has_page_file(std::string_view path) { return find_entry(path) != nullptr; }

std::string_view content_type_for_path(std::string_view path) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 20> kTypes{{
      {".html", "text/html"},        {".js", "text/javascript"},    {".mjs", "text/javascript"},
      {".css", "text/css"},          {".json", "application/json"}, {".map", "application/json"},
      {".svg", "image/svg+xml"},     {".png", "image/png"},         {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},       {".gif", "image/gif"},         {".webp", "image/webp"},
      {".ico", "image/x-icon"},      {".ttf", "font/ttf"},          {".woff", "font/woff"},
      {".woff2", "font/woff2"},      {".txt", "text/plain"},        {".md", "text/markdown"},
      {".wasm", "application/wasm"}, {".xml", "application/xml"},
  }};
  const auto slash = path.rfind('/');
  const auto dot = path.rfind('.');
  // A dot in a folder name is no extension: in "v1.2/readme" the dot at 2 comes before the slash
  // at 4.
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) {
    return "application/octet-stream";
  }
  const auto ext = path.substr(dot);
  for (const auto& [known, type] : kTypes) {
    // Only the path's letters are lowered, so entries in kTypes must be lower case. Lengths must
    // match too, which keeps ".js" from matching ".json".
    if (std::ranges::equal(ext, known, [](char a, char b) {
          return (a >= 'A' && a <= 'Z' ? a - 'A' + 'a' : a) == b;
        })) {
      return type;
    }
  }
  return "application/octet-stream";
}

// Decompresses the whole start page and drops the text, so damaged data is noticed as well as a
// missing entry. Other files are not tried.
std::expected<void, std::string> check_page_files(std::string_view start_page) {
  auto page = read_page_file(start_page);
  if (page) return {};
  return std::unexpected(std::string(start_page) + (page.error() == PageFileError::kNotFound
                                                        ? " is not among the embedded page files"
                                                        : " cannot be decompressed"));
}

}  // namespace tolami
