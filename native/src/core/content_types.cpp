#include "content_types.h"

#include <string>

#include "path_rules.h"

namespace tolami {
namespace {

enum Use : unsigned {
  kPreview = 1,  // preview_file_type
  kVirtual = 2,  // virtual_file_type
  kPage = 4,     // page_file_type
};

struct TypeRow {
  std::string_view extension;  // lower case, without the dot
  std::string_view type;
  unsigned uses;
};

// An extension may have one row per content type; a view takes the first row it uses.
constexpr TypeRow kTypes[] = {
    {"html", "text/html; charset=utf-8", kPreview | kVirtual},
    {"html", "text/html", kPage},
    {"htm", "text/html; charset=utf-8", kPreview | kVirtual},
    {"css", "text/css; charset=utf-8", kPreview | kVirtual},
    {"css", "text/css", kPage},
    {"js", "application/javascript; charset=utf-8", kPreview | kVirtual},
    {"js", "text/javascript", kPage},
    {"mjs", "application/javascript; charset=utf-8", kPreview | kVirtual},
    {"mjs", "text/javascript", kPage},
    {"json", "application/json; charset=utf-8", kPreview | kVirtual},
    {"json", "application/json", kPage},
    {"map", "application/json", kPage},
    {"txt", "text/plain; charset=utf-8", kPreview | kVirtual},
    {"txt", "text/plain", kPage},
    {"md", "text/markdown; charset=utf-8", kPreview},
    {"md", "text/markdown", kPage},
    {"png", "image/png", kPreview | kVirtual | kPage},
    {"jpg", "image/jpeg", kPreview | kVirtual | kPage},
    {"jpeg", "image/jpeg", kPreview | kVirtual | kPage},
    {"gif", "image/gif", kPreview | kVirtual | kPage},
    {"svg", "image/svg+xml", kPreview | kVirtual | kPage},
    {"webp", "image/webp", kPreview | kPage},
    {"ico", "image/x-icon", kPreview | kVirtual | kPage},
    {"mp3", "audio/mpeg", kPreview},
    {"wav", "audio/wav", kPreview},
    {"mp4", "video/mp4", kPreview},
    {"webm", "video/webm", kPreview},
    {"ttf", "font/ttf", kPage},
    {"woff", "font/woff", kPreview | kPage},
    {"woff2", "font/woff2", kPreview | kPage},
    {"wasm", "application/wasm", kPage},
    {"xml", "application/xml", kPage},
    {"webmanifest", "application/manifest+json", kPage},
};

constexpr std::string_view kUnknown = "application/octet-stream";

std::string_view look_up(std::string_view extension, Use use) {
  for (const TypeRow& row : kTypes) {
    if ((row.uses & use) != 0 && row.extension == extension) return row.type;
  }
  return kUnknown;
}

}  // namespace

std::string_view preview_file_type(std::string_view path) {
  return look_up(extension(path), kPreview);
}

std::string_view virtual_file_type(std::string_view path) {
  const size_t dot = path.rfind('.');
  return look_up(ascii_lower(dot == std::string_view::npos ? path : path.substr(dot + 1)),
                 kVirtual);
}

std::string_view page_file_type(std::string_view path) {
  const size_t slash = path.rfind('/');
  const size_t dot = path.rfind('.');
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) {
    return kUnknown;
  }
  return look_up(ascii_lower(path.substr(dot + 1)), kPage);
}

}  // namespace tolami
