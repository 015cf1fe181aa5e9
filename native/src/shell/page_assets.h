// The page build, compressed with Brotli at build time and compiled into the executable.
// Files are looked up by their URL path ("/index.html", "/assets/index-….js").
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace tolami {

enum class PageFileError { kNotFound, kCorrupt };

// The decompressed bytes of the page file at `path`.
std::expected<std::string, PageFileError> read_page_file(std::string_view path);

// Checks that the embedded page is complete enough to start: the start page is present
// and decompresses. Returns an error text for the start-up failure line otherwise.
std::expected<void, std::string> check_page_files(std::string_view start_page);

namespace embedded {
// Filled by the generated table (embed_page_gen); sorted by url_path.
struct PageAssetEntry {
  const char* url_path;
  std::uint64_t offset;
  std::uint64_t compressed_size;
  std::uint64_t size;
};
extern const PageAssetEntry kPageAssetEntries[];
extern const std::size_t kPageAssetEntryCount;
}  // namespace embedded

}  // namespace tolami
