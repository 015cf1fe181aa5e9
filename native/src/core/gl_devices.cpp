/*
 * Decides from EGL extension lists whether software rasterizers are all the machine has.
 */
#include "gl_devices.h"

#include <algorithm>
#include <string_view>

namespace tolami {
namespace {

constexpr std::string_view kSoftwareDevice = "EGL_MESA_device_software";

}  // namespace

bool names_extension(std::string_view extensions, std::string_view name) {
  while (!extensions.empty()) {
    // Cuts at the next space or the end, so whole names are compared and a longer name that merely
    // contains `name` does not match.
    const std::size_t end = std::min(extensions.find(' '), extensions.size());
    if (extensions.substr(0, end) == name) return true;
    extensions.remove_prefix(std::min(end + 1, extensions.size()));
  }
  return false;
}

bool only_software_rasterizers(const std::vector<std::string>& device_extensions) {
  // all_of is true for an empty list, so having no devices needs its own test.
  return !device_extensions.empty() &&
         std::ranges::all_of(device_extensions, [](const std::string& extensions) {
           return names_extension(extensions, kSoftwareDevice);
         });
}

}  // namespace tolami
