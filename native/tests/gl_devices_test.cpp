/*
 * Checks when only_software_rasterizers answers true, given one string of space-separated EGL
 * extension names per device. The rows show that one device without the software extension is
 * enough for false, and so is an empty list.
 */
#include "gl_devices.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tolami {
namespace {

constexpr char kMesaSoftware[] = "EGL_MESA_device_software EGL_EXT_device_drm_render_node";
constexpr char kMesaHardware[] = "EGL_EXT_device_drm EGL_EXT_device_drm_render_node";
// Lacks EGL_MESA_device_software, so it counts as hardware even when listed before a software
// device.
constexpr char kNvidia[] = "EGL_NV_device_cuda EGL_EXT_device_drm";

struct DeviceCase {
  const char* name;
  std::vector<std::string> devices;
  bool cpu;
};

// Names must match whole: EGL_MESA_device_software_2 contains the wanted name, yet a plain
// substring search would wrongly accept it.
TEST(GlDevices, OnlySoftwareRasterizersPaintWithTheCpu) {
  const DeviceCase cases[] = {
      {"Mesa's software device alone (no /dev/dri)", {kMesaSoftware}, true},
      {"its name last in the list",
       {"EGL_EXT_device_drm_render_node EGL_MESA_device_software"},
       true},
      {"a graphics card beside it", {kMesaSoftware, kMesaHardware}, false},
      {"another vendor's card", {kNvidia, kMesaSoftware}, false},
      {"no devices known", {}, false},
      {"a device that names no extensions", {""}, false},
      {"a longer name is another extension", {"EGL_MESA_device_software_2"}, false},
      {"a shorter one too", {"EGL_MESA_device"}, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(only_software_rasterizers(c.devices), c.cpu) << c.name;
  }
}

}  // namespace
}  // namespace tolami
