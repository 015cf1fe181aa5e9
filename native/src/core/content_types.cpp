/*
 * Finds a content type by extension in the contract's shared table. The three public functions
 * differ in how they cut the extension out of the path and in which rows they may see; look_up
 * does the search for them.
 */
#include "content_types.h"

#include <string>

#include "bridge_contract.h"
#include "path_rules.h"

namespace tolami {
namespace {

// The one table (contract/bridge.json: contentTypes, which the page's table comes from too);
// each row names the views that use it.
using contract::ContentTypeUse;

constexpr std::string_view kUnknown = "application/octet-stream";

std::string_view look_up(std::string_view extension, ContentTypeUse use) {
  for (const contract::ContentTypeRow& row : contract::kContentTypes) {
    // `uses` is a set of bits, so one row can serve several views. The first row that fits wins.
    if ((row.uses & use) != 0 && row.extension == extension) return row.type;
  }
  return kUnknown;
}

}  // namespace

std::string_view preview_file_type(std::string_view path) {
  return look_up(extension(path), contract::kProjectServer);
}

std::string_view virtual_file_type(std::string_view path) {
  const size_t dot = path.rfind('.');
  // With no dot the whole path is looked up, so "a/README" becomes "a/readme".
  return look_up(ascii_lower(dot == std::string_view::npos ? path : path.substr(dot + 1)),
                 contract::kVirtualServer);
}

std::string_view page_file_type(std::string_view path) {
  const size_t slash = path.rfind('/');
  const size_t dot = path.rfind('.');
  // In "v1.2/app" the dot at 2 lies before the slash at 4, so there is no extension. The slash
  // needs its own npos test, because npos is larger than any dot position.
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) {
    return kUnknown;
  }
  return look_up(ascii_lower(path.substr(dot + 1)), contract::kPageFile);
}

}  // namespace tolami
