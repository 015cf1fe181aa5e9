// The content types the host sends, from one table: the contract's (contract/bridge.json:
// contentTypes), which the page's own table is generated from too. Three places answer with a
// content type, each with its own view of the table and its own way of finding the extension:
// - the project server, for the files of a project folder;
// - the in-window virtual server, which answers like the page's service worker and so
//   knows fewer types (md, webp, audio, video and fonts are application/octet-stream);
// - the app's own page files under tolami://app/, without charsets and with the build's
//   extra types (source maps, ttf, wasm, xml).
// Every view answers "application/octet-stream" for what it does not know.
#pragma once

#include <string_view>

namespace tolami {

// By extension() of the path (path_rules.h): the last component's lower-cased extension.
std::string_view preview_file_type(std::string_view path);

// By the text after the last "." of the whole path (all of it when there is none), with
// A-Z lower-cased, as the service worker's getMimeType does.
std::string_view virtual_file_type(std::string_view path);

// By the last component's text after its last "."; none when the dot is in a folder name.
// Module scripts must be typed as JavaScript or the web view refuses them.
std::string_view page_file_type(std::string_view path);

}  // namespace tolami
