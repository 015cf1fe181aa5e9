#include "project_json.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstring>
#include <string_view>

namespace tolami {
namespace {

// Writes the JSON text of the listing into a buffer sized for the worst case, so that the
// hot loop never checks for room. Each byte becomes its decimal text and a comma, copied
// from a table as one 4-byte store.
struct DecimalTable {
  char text[256][4];
  unsigned char length[256];
};

constexpr DecimalTable make_decimal_table() {
  DecimalTable table{};
  for (int value = 0; value < 256; ++value) {
    int n = 0;
    if (value >= 100) table.text[value][n++] = static_cast<char>('0' + value / 100);
    if (value >= 10) table.text[value][n++] = static_cast<char>('0' + value / 10 % 10);
    table.text[value][n++] = static_cast<char>('0' + value % 10);
    table.text[value][n++] = ',';
    table.length[value] = static_cast<unsigned char>(n);
  }
  return table;
}

constexpr DecimalTable kDecimals = make_decimal_table();

char* append(char* out, std::string_view text) {
  std::memcpy(out, text.data(), text.size());
  return out + text.size();
}

// At most 6 output bytes per input byte ("\u001f").
char* append_json_string(char* out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  *out++ = '"';
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c >= 0x20 && c != '"' && c != '\\') {
      *out++ = ch;
      continue;
    }
    *out++ = '\\';
    switch (c) {
      case '"':
        *out++ = '"';
        break;
      case '\\':
        *out++ = '\\';
        break;
      case '\b':
        *out++ = 'b';
        break;
      case '\f':
        *out++ = 'f';
        break;
      case '\n':
        *out++ = 'n';
        break;
      case '\r':
        *out++ = 'r';
        break;
      case '\t':
        *out++ = 't';
        break;
      default:
        out = append(out, "u00");
        *out++ = kHex[c >> 4];
        *out++ = kHex[c & 0xF];
    }
  }
  *out++ = '"';
  return out;
}

char* append_decimal_bytes(char* out, std::string_view bytes) {
  *out++ = '[';
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  const size_t size = bytes.size();
  for (size_t i = 0; i < size; ++i) {
    std::memcpy(out, kDecimals.text[data[i]], 4);
    out += kDecimals.length[data[i]];
  }
  if (size == 0) {
    *out++ = ']';
  } else {
    out[-1] = ']';  // in place of the last comma
  }
  return out;
}

// Writing a fresh buffer of a few hundred megabytes costs more in page faults than in the
// writing itself; huge pages make the faults 512 times fewer. Only advice: failure is fine.
void advise_huge_pages(char* begin, size_t size) {
  constexpr uintptr_t kHugePage = uintptr_t{2} << 20;
  if (size < 4 * kHugePage) return;
  const uintptr_t start = (reinterpret_cast<uintptr_t>(begin) + kHugePage - 1) & ~(kHugePage - 1);
  const uintptr_t end = (reinterpret_cast<uintptr_t>(begin) + size) & ~(kHugePage - 1);
  if (end > start) ::madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
}

constexpr std::string_view kPathKey = "{\"path\":";
constexpr std::string_view kBytesKey = ",\"bytes\":";

}  // namespace

std::string project_files_to_json(const std::vector<ProjectFile>& files) {
  size_t bound = 2;
  for (const ProjectFile& file : files) {
    bound += 1 + kPathKey.size() + 2 + 6 * file.path.size() + kBytesKey.size() + 2 +
             4 * file.bytes.size() + 1;
  }
  std::string json;
  // Only the pages actually written are touched, so the slack of the bound costs no memory.
  json.resize_and_overwrite(bound, [&](char* begin, size_t) {
    advise_huge_pages(begin, bound);
    char* out = begin;
    *out++ = '[';
    for (size_t i = 0; i < files.size(); ++i) {
      if (i != 0) *out++ = ',';
      out = append(out, kPathKey);
      out = append_json_string(out, files[i].path);
      out = append(out, kBytesKey);
      out = append_decimal_bytes(out, files[i].bytes);
      *out++ = '}';
    }
    *out++ = ']';
    return static_cast<size_t>(out - begin);
  });
  return json;
}

}  // namespace tolami
