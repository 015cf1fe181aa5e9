/*
 * Decides the painting mode from the extension lists of the EGL devices, and logs one debug line
 * for whichever way it goes. The environment changes only when the devices could be listed and are
 * judged to be software rasterizers; a failed query leaves the choice to WebKit.
 */
#include "painting_mode.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <glib.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "gl_devices.h"
#include "log_domain.h"

namespace tolami {
namespace {

// Each EGL device's extension list, or nothing when EGL cannot enumerate its devices. Only
// lists the devices: no display is opened and no driver is loaded (a few milliseconds).
std::optional<std::vector<std::string>> egl_device_extensions() {
  const char* client_extensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
  if (!client_extensions || !(names_extension(client_extensions, "EGL_EXT_device_enumeration") ||
                              names_extension(client_extensions, "EGL_EXT_device_base"))) {
    return std::nullopt;
  }
  const auto query_devices =
      reinterpret_cast<PFNEGLQUERYDEVICESEXTPROC>(eglGetProcAddress("eglQueryDevicesEXT"));
  const auto query_device_string = reinterpret_cast<PFNEGLQUERYDEVICESTRINGEXTPROC>(
      eglGetProcAddress("eglQueryDeviceStringEXT"));
  EGLint count = 0;
  // With a null array the call only reports how many devices there are; zero is treated like a
  // failed query.
  if (!query_devices || !query_device_string || !query_devices(0, nullptr, &count) || count <= 0) {
    return std::nullopt;
  }
  std::vector<EGLDeviceEXT> devices(static_cast<std::size_t>(count));
  if (!query_devices(count, devices.data(), &count)) return std::nullopt;
  // The second call rewrites the count with the handles it filled in. If 3 were announced and 2
  // delivered, the empty third is dropped before it is queried.
  devices.resize(static_cast<std::size_t>(count));
  std::vector<std::string> extensions;
  for (EGLDeviceEXT device : devices) {
    const char* names = query_device_string(device, EGL_EXTENSIONS);
    // A device without a list still gets an empty entry, so that it is not hidden from the
    // decision.
    extensions.emplace_back(names ? names : "");
  }
  return extensions;
}

void debug_line(const char* text) { g_log(kLogDomain, G_LOG_LEVEL_DEBUG, "%s", text); }

}  // namespace

void choose_painting_mode() {
  // Only presence counts: a value of "0" or an empty one also ends here, before EGL is asked.
  if (std::getenv(kCpuPaintingVariable)) {
    debug_line("painting as the environment's WEBKIT_SKIA_ENABLE_CPU_RENDERING says");
    return;
  }
  const auto devices = egl_device_extensions();
  if (!devices) {
    debug_line("painting as WebKit chooses: EGL does not list the GL devices");
  } else if (!only_software_rasterizers(*devices)) {
    debug_line("painting as WebKit chooses: a GL device other than a software rasterizer");
  } else {
    ::setenv(kCpuPaintingVariable, "1", 0);
    debug_line("painting with the CPU: the only GL device is a software rasterizer");
  }
}

}  // namespace tolami
