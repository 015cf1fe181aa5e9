#include "content_types.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "path_rules.h"

namespace tolami {
namespace {

constexpr std::string_view kOctet = "application/octet-stream";

struct TypeCase {
  const char* path;
  std::string_view preview;   // preview_file_type
  std::string_view virtual_;  // virtual_file_type
  std::string_view page;      // page_file_type
};

// One row per path, one column per view: the columns differ on purpose (the virtual server
// answers like the page's service worker, the app's page files carry no charsets).
TEST(ContentTypes, EachViewAnswersFromItsOwnRows) {
  const TypeCase cases[] = {
      {"index.html", "text/html; charset=utf-8", "text/html; charset=utf-8", "text/html"},
      {"a.htm", "text/html; charset=utf-8", "text/html; charset=utf-8", kOctet},
      {"css/a.css", "text/css; charset=utf-8", "text/css; charset=utf-8", "text/css"},
      {"app.js", "application/javascript; charset=utf-8", "application/javascript; charset=utf-8",
       "text/javascript"},
      {"m.mjs", "application/javascript; charset=utf-8", "application/javascript; charset=utf-8",
       "text/javascript"},
      {"d.json", "application/json; charset=utf-8", "application/json; charset=utf-8",
       "application/json"},
      {"a.txt", "text/plain; charset=utf-8", "text/plain; charset=utf-8", "text/plain"},
      {"a.md", "text/markdown; charset=utf-8", kOctet, "text/markdown"},
      {"a.png", "image/png", "image/png", "image/png"},
      {"a.jpg", "image/jpeg", "image/jpeg", "image/jpeg"},
      {"a.jpeg", "image/jpeg", "image/jpeg", "image/jpeg"},
      {"a.gif", "image/gif", "image/gif", "image/gif"},
      {"a.svg", "image/svg+xml", "image/svg+xml", "image/svg+xml"},
      {"img/cat.webp", "image/webp", kOctet, "image/webp"},
      {"a.ico", "image/x-icon", "image/x-icon", "image/x-icon"},
      {"a.mp3", "audio/mpeg", kOctet, kOctet},
      {"a.wav", "audio/wav", kOctet, kOctet},
      {"clip.Mp4", "video/mp4", kOctet, kOctet},
      {"a.webm", "video/webm", kOctet, kOctet},
      {"a.woff", "font/woff", kOctet, "font/woff"},
      {"a/b.WOFF2", "font/woff2", kOctet, "font/woff2"},
      {"assets/index.js.map", kOctet, kOctet, "application/json"},
      {"f.ttf", kOctet, kOctet, "font/ttf"},
      {"m.wasm", kOctet, kOctet, "application/wasm"},
      {"s.xml", kOctet, kOctet, "application/xml"},
      // Upper case is folded everywhere.
      {"Page.HTML", "text/html; charset=utf-8", "text/html; charset=utf-8", "text/html"},
      // Unknown or missing extensions.
      {"archive.zip", kOctet, kOctet, kOctet},
      {"README", kOctet, kOctet, kOctet},
      {"a.", kOctet, kOctet, kOctet},
      // How each view finds the extension. A leading dot: no extension for the path rules,
      // one for the other two.
      {".html", kOctet, "text/html; charset=utf-8", "text/html"},
      // A dot in a folder name: the worker's rule reads past the slash.
      {"old.site/readme", kOctet, kOctet, kOctet},
      {"v.css/app", kOctet, kOctet, kOctet},
      // No dot at all: the worker's rule takes the whole path.
      {"html", kOctet, "text/html; charset=utf-8", kOctet},
      {"a/PNG", kOctet, kOctet, kOctet},
      {"png", kOctet, "image/png", kOctet},
  };
  for (const TypeCase& c : cases) {
    EXPECT_EQ(preview_file_type(c.path), c.preview) << "preview: " << c.path;
    EXPECT_EQ(virtual_file_type(c.path), c.virtual_) << "virtual: " << c.path;
    EXPECT_EQ(page_file_type(c.path), c.page) << "page: " << c.path;
  }
}

TEST(ContentTypes, UnknownOrMissingExtensionIsOctetStream) {
  EXPECT_EQ(preview_file_type("a/b.WOFF2"), "font/woff2");
  EXPECT_EQ(preview_file_type("clip.Mp4"), "video/mp4");
  EXPECT_EQ(preview_file_type("archive.zip"), "application/octet-stream");
  EXPECT_EQ(preview_file_type("README"), "application/octet-stream");
}

// The project server sends only files the path rules admit, and each of them has a named
// type; nothing else has one.
TEST(ContentTypes, PreviewTypesAreExactlyTheAdmittedExtensions) {
  for (const char* ext : {"html", "htm",  "css",   "js",  "mjs",  "json", "txt", "md",  "png",
                          "jpg",  "jpeg", "gif",   "svg", "webp", "ico",  "mp3", "wav", "mp4",
                          "webm", "woff", "woff2", "ttf", "map",  "wasm", "xml", "zip", "ts"}) {
    const std::string path = std::string("file.") + ext;
    EXPECT_EQ(preview_file_type(path) != kOctet, is_allowed_editable_file(path)) << path;
  }
}

}  // namespace
}  // namespace tolami
