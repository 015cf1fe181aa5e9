// What the application runs with: its identity and its window's settings, built once by
// main() before the event loop and read-only after.
#pragma once

#include <string>

namespace tolami {

struct AppIdentity {
  std::string product_name;
  std::string version;
  std::string package_name;
  std::string app_id;  // reverse-domain; also names the website-data folder
};

struct WindowConfig {
  std::string label;
  std::string title;
  std::string start_page;  // a page file path, e.g. "/index.html"
  int width = 0;
  int height = 0;
  int min_width = 0;
  int min_height = 0;
};

// Everything the shell is run with; built once before the event loop, read-only after.
struct AppContext {
  AppIdentity identity;
  WindowConfig window;
};

}  // namespace tolami
