// Build-time tool: compresses every file of the page build with Brotli and writes
//   <out>/page_blob.bin     all compressed files, one after another
//   <out>/page_table.cpp    the sorted lookup table (path, offset, sizes), and the blob
//                           pulled into the executable with .incbin
// Usage: embed_page_gen OUT_DIR PAGE_DIR [URL_PREFIX=EXTRA_DIR ...]
// Compressed files are cached by content hash in <out>/cache, so a page rebuild that
// touches only the page's own files does not recompress the editor's 13 MB.
#include <brotli/encode.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Entry {
  std::string url_path;
  std::uint64_t offset = 0;
  std::uint64_t compressed_size = 0;
  std::uint64_t size = 0;
};

std::string read_all(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool write_all(const fs::path& file, const std::string& data) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(data.data(), static_cast<std::streamsize>(data.size()));
  return static_cast<bool>(out);
}

// Writes only when the content differs, so unchanged outputs keep their time stamps and
// the compiler does not redo the table for nothing.
bool write_if_changed(const fs::path& file, const std::string& data) {
  if (fs::exists(file) && read_all(file) == data) return true;
  return write_all(file, data);
}

std::uint64_t fnv1a(const std::string& data) {
  std::uint64_t hash = 14695981039346656037ull;
  for (unsigned char c : data) hash = (hash ^ c) * 1099511628211ull;
  return hash;
}

// Small files get the best ratio; large ones (the editor's workers) a quality that keeps
// the build quick while still compressing well.
int quality_for(std::size_t size) { return size <= 256 * 1024 ? 11 : 9; }

bool compress(const std::string& input, std::string& output) {
  std::size_t capacity = BrotliEncoderMaxCompressedSize(input.size());
  if (capacity == 0) capacity = input.size() + 1024;
  output.resize(capacity);
  std::size_t written = capacity;
  if (!BrotliEncoderCompress(quality_for(input.size()), BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC,
                             input.size(), reinterpret_cast<const std::uint8_t*>(input.data()),
                             &written, reinterpret_cast<std::uint8_t*>(output.data()))) {
    return false;
  }
  output.resize(written);
  return true;
}

std::string cpp_string_literal(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s OUT_DIR PAGE_DIR [URL_PREFIX=DIR ...]\n", argv[0]);
    return 2;
  }
  const fs::path out_dir = argv[1];
  std::vector<std::pair<std::string, fs::path>> mounts{{"", argv[2]}};
  for (int i = 3; i < argc; ++i) {
    std::string arg = argv[i];
    auto eq = arg.find('=');
    if (eq == std::string::npos) {
      std::fprintf(stderr, "embed_page_gen: expected URL_PREFIX=DIR, got %s\n", argv[i]);
      return 2;
    }
    mounts.emplace_back(arg.substr(0, eq), arg.substr(eq + 1));
  }

  std::vector<std::pair<std::string, fs::path>> files;
  for (const auto& [prefix, dir] : mounts) {
    if (!fs::is_directory(dir)) {
      std::fprintf(stderr, "embed_page_gen: %s is not a folder\n", dir.c_str());
      return 1;
    }
    for (const auto& item : fs::recursive_directory_iterator(dir)) {
      if (!item.is_regular_file()) continue;
      files.emplace_back(prefix + "/" + item.path().lexically_relative(dir).generic_string(),
                         item.path());
    }
  }
  if (files.empty()) {
    std::fprintf(stderr, "embed_page_gen: no page files in %s\n", argv[2]);
    return 1;
  }
  std::sort(files.begin(), files.end());
  auto dup = std::adjacent_find(files.begin(), files.end(),
                                [](const auto& a, const auto& b) { return a.first == b.first; });
  if (dup != files.end()) {
    std::fprintf(stderr, "embed_page_gen: two files for %s\n", dup->first.c_str());
    return 1;
  }

  const fs::path cache_dir = out_dir / "cache";
  fs::create_directories(cache_dir);
  std::string blob;
  std::vector<Entry> entries;
  std::vector<fs::path> used_cache;
  for (const auto& [url_path, source] : files) {
    const std::string content = read_all(source);
    char name[32];
    std::snprintf(name, sizeof name, "%016llx.br", static_cast<unsigned long long>(fnv1a(content)));
    const fs::path cached = cache_dir / name;
    std::string compressed;
    if (fs::exists(cached)) {
      compressed = read_all(cached);
    } else {
      if (!compress(content, compressed)) {
        std::fprintf(stderr, "embed_page_gen: compressing %s failed\n", source.c_str());
        return 1;
      }
      write_all(cached, compressed);
    }
    used_cache.push_back(cached);
    entries.push_back({url_path, blob.size(), compressed.size(), content.size()});
    blob += compressed;
  }

  // Drop compressed files that no page file needs any more.
  std::sort(used_cache.begin(), used_cache.end());
  for (const auto& item : fs::directory_iterator(cache_dir)) {
    if (!std::binary_search(used_cache.begin(), used_cache.end(), item.path())) {
      std::error_code ignored;
      fs::remove(item.path(), ignored);
    }
  }

  std::ostringstream table;
  table << "// Generated by embed_page_gen: the embedded page files, sorted by path.\n"
        << "#include \"page_assets.h\"\n\n"
        << "namespace tolami::embedded {\n\n"
        << "const PageAssetEntry kPageAssetEntries[] = {\n";
  for (const auto& e : entries) {
    table << "    {" << cpp_string_literal(e.url_path) << ", " << e.offset << "u, "
          << e.compressed_size << "u, " << e.size << "u},\n";
  }
  table << "};\n"
        << "const std::size_t kPageAssetEntryCount = " << entries.size() << ";\n\n"
        << "}  // namespace tolami::embedded\n";

  // .incbin keeps the compile time independent of the blob's size.
  const std::string blob_path = fs::absolute(out_dir / "page_blob.bin").generic_string();
  table << "\n__asm__(\n"
        << "    \".section .rodata\\n\"\n"
        << "    \".global tolami_page_blob\\n\"\n"
        << "    \".type tolami_page_blob, @object\\n\"\n"
        << "    \".balign 16\\n\"\n"
        << "    \"tolami_page_blob:\\n\"\n"
        << "    \".incbin \\\"\" " << cpp_string_literal(blob_path) << " \"\\\"\\n\"\n"
        << "    \".byte 0\\n\"\n"
        << "    \".size tolami_page_blob, . - tolami_page_blob\\n\"\n"
        << "    \".previous\\n\");\n";

  if (!write_if_changed(out_dir / "page_blob.bin", blob) ||
      !write_if_changed(out_dir / "page_table.cpp", table.str())) {
    std::fprintf(stderr, "embed_page_gen: writing into %s failed\n", out_dir.c_str());
    return 1;
  }
  return 0;
}
