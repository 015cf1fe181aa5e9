// Which way WebKit paints the page, from the GL devices the machine has.
//
// WebKit paints with the GPU by default. On a machine whose only GL is a software rasterizer
// (a virtual machine or a virtual desktop without a graphics driver: Mesa's llvmpipe), that
// GPU is the CPU running shaders, and WebKit's own CPU painting is both lighter (about 25 MB
// less while the app runs) and faster for the pages pupils write (several times the frame
// rate for animated, shadowed boxes). WebKit has no setting for it, only an environment
// variable that its processes read when they start.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tolami {

// WebKit's switch: "1" paints with the CPU, "0" with the GPU.
inline constexpr const char* kCpuPaintingVariable = "WEBKIT_SKIA_ENABLE_CPU_RENDERING";

// True when `name` is one of the space-separated names in `extensions` (EGL's lists).
bool names_extension(std::string_view extensions, std::string_view name);

// True when there is at least one device and every one is a software rasterizer. Each entry
// is one EGL device's extension list (space-separated names); Mesa marks its software device
// with EGL_MESA_device_software.
bool only_software_rasterizers(const std::vector<std::string>& device_extensions);

}  // namespace tolami
