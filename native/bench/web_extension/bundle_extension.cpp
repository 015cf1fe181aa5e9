// A web process extension that hands the page a project folder's bundle as one ArrayBuffer,
// read inside the web process itself: the bytes never cross WebKit's IPC. A measuring
// prototype for native/bench/extension_bench.mjs, built only with TOLAMI_WEB_EXTENSION_BENCH.
//
// The main frame's global object gets
//   __tolamiBundleBytes(folderPath) -> ArrayBuffer   the bundle (project_bundle.h layout)
//   __tolamiBundleBytesDirect(folderPath)            the same bytes, read straight into
//                                                    the ArrayBuffer (sized by the files'
//                                                    sizes; the copying road when a file
//                                                    changes size meanwhile)
//   __tolamiBundleTimes                              the last call's split, in ms
// Both read synchronously, on the page's thread. Neither checks the folder: the rule that the
// host applies to its own commands (only folders the pupil chose) is not enforced here.
#include <webkit2/webkit-web-extension.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "posix_files.h"
#include "project_bundle.h"
#include "project_files.h"

namespace {

constexpr const char* kFunctionName = "__tolamiBundleBytes";
constexpr const char* kDirectFunctionName = "__tolamiBundleBytesDirect";

// A new ArrayBuffer of `size` bytes and the address of its bytes, or nullopt.
std::optional<std::pair<JSCValue*, char*>> new_array_buffer(JSCContext* context, std::size_t size) {
  JSCValue* constructor = jsc_context_get_value(context, "ArrayBuffer");
  JSCValue* buffer = jsc_value_constructor_call(constructor, G_TYPE_DOUBLE,
                                                static_cast<double>(size), G_TYPE_NONE);
  g_object_unref(constructor);
  gsize got = 0;
  void* data = buffer ? jsc_value_array_buffer_get_data(buffer, &got) : nullptr;
  if (!data || got != size) {
    if (buffer) g_object_unref(buffer);
    return std::nullopt;
  }
  return std::pair{buffer, static_cast<char*>(data)};
}

void record_times(JSCContext* context, gint64 start, gint64 read, gint64 allocated, gint64 copied) {
  char* times =
      g_strdup_printf("{\"read\":%.1f,\"allocate\":%.1f,\"copy\":%.1f}", (read - start) / 1000.0,
                      (allocated - read) / 1000.0, (copied - allocated) / 1000.0);
  JSCValue* split = jsc_value_new_from_json(context, times);
  g_free(times);
  jsc_context_set_value(context, "__tolamiBundleTimes", split);
  g_object_unref(split);
}

// Returns the bundle as a fresh ArrayBuffer. The bytes are copied into a buffer JavaScript
// allocated: an ArrayBuffer over memory of ours (jsc_value_new_array_buffer) crashes the web
// process, whose JavaScriptCore cannot give up its caged heap for it.
JSCValue* bundle_bytes(const char* folder_path, gpointer) {
  JSCContext* context = jsc_context_get_current();
  if (!folder_path) {
    jsc_context_throw(context, "folderPath is missing");
    return jsc_value_new_undefined(context);
  }
  const gint64 start = g_get_monotonic_time();
  std::string bundle;
  bundle.reserve(1 << 20);
  tolami::write_project_bundle(folder_path, [&bundle](std::string_view piece) {
    bundle.append(piece);
    return true;
  });
  const gint64 read = g_get_monotonic_time();
  auto buffer = new_array_buffer(context, bundle.size());
  if (!buffer) {
    jsc_context_throw(context, "no memory for the bundle");
    return jsc_value_new_undefined(context);
  }
  const gint64 allocated = g_get_monotonic_time();
  std::memcpy(buffer->second, bundle.data(), bundle.size());
  record_times(context, start, read, allocated, g_get_monotonic_time());
  return buffer->first;
}

char* put_u32(char* at, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) *at++ = static_cast<char>(value >> shift);
  return at;
}

char* put_u64(char* at, std::uint64_t value) {
  for (int shift = 0; shift < 64; shift += 8) *at++ = static_cast<char>(value >> shift);
  return at;
}

// Reads exactly `size` bytes of `source` to `at`; false when the file is shorter or longer.
bool read_exactly(const std::string& source, char* at, std::size_t size) {
  tolami::UniqueFd fd(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) return false;
  std::size_t filled = 0;
  while (filled < size) {
    const ssize_t got = ::read(fd.get(), at + filled, size - filled);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    filled += static_cast<std::size_t>(got);
  }
  char extra;
  return ::read(fd.get(), &extra, 1) == 0;
}

// The same bundle without the copy: the files' sizes first, then one ArrayBuffer of the
// bundle's exact size that every file is read into in place.
JSCValue* bundle_bytes_direct(const char* folder_path, gpointer data) {
  JSCContext* context = jsc_context_get_current();
  if (!folder_path) return bundle_bytes(folder_path, data);
  const gint64 start = g_get_monotonic_time();
  auto found = tolami::find_project_files(folder_path);
  if (!found) return bundle_bytes(folder_path, data);  // writes the failure record
  std::vector<std::size_t> sizes;
  std::size_t total = tolami::kBundleMagic.size() + 4 + 1;
  for (const tolami::FoundFile& file : *found) {
    struct stat info {};
    if (::stat(file.source.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
      return bundle_bytes(folder_path, data);
    sizes.push_back(static_cast<std::size_t>(info.st_size));
    total += 1 + 4 + file.path.size() + 8 + sizes.back();
  }
  const gint64 listed = g_get_monotonic_time();
  auto buffer = new_array_buffer(context, total);
  if (!buffer) {
    jsc_context_throw(context, "no memory for the bundle");
    return jsc_value_new_undefined(context);
  }
  const gint64 allocated = g_get_monotonic_time();
  char* at = buffer->second;
  at = std::copy(tolami::kBundleMagic.begin(), tolami::kBundleMagic.end(), at);
  at = put_u32(at, static_cast<std::uint32_t>(found->size()));
  for (std::size_t i = 0; i < found->size(); ++i) {
    const tolami::FoundFile& file = (*found)[i];
    *at++ = tolami::kBundleFileTag;
    at = put_u32(at, static_cast<std::uint32_t>(file.path.size()));
    at = std::copy(file.path.begin(), file.path.end(), at);
    at = put_u64(at, sizes[i]);
    if (!read_exactly(file.source, at, sizes[i])) {
      g_object_unref(buffer->first);
      return bundle_bytes(folder_path, data);  // the folder changed while it was read
    }
    at += sizes[i];
  }
  *at = tolami::kBundleEndTag;
  // Here "read" is the listing and the sizes, "copy" the reading into the buffer.
  record_times(context, start, listed, allocated, g_get_monotonic_time());
  return buffer->first;
}

void on_window_object_cleared(WebKitScriptWorld* world, WebKitWebPage*, WebKitFrame* frame,
                              gpointer) {
  // Only the page itself; a frame inside it (the preview) gets nothing of its own.
  if (!webkit_frame_is_main_frame(frame)) return;
  JSCContext* context = webkit_frame_get_js_context_for_script_world(frame, world);
  JSCValue* function = jsc_value_new_function(context, kFunctionName, G_CALLBACK(bundle_bytes),
                                              nullptr, nullptr, JSC_TYPE_VALUE, 1, G_TYPE_STRING);
  JSCValue* global = jsc_context_get_global_object(context);
  jsc_value_object_set_property(global, kFunctionName, function);
  g_object_unref(function);
  function = jsc_value_new_function(context, kDirectFunctionName, G_CALLBACK(bundle_bytes_direct),
                                    nullptr, nullptr, JSC_TYPE_VALUE, 1, G_TYPE_STRING);
  jsc_value_object_set_property(global, kDirectFunctionName, function);
  g_object_unref(global);
  g_object_unref(function);
  g_object_unref(context);
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize_with_user_data(WebKitWebExtension*,
                                                                               const GVariant*) {
  g_signal_connect(webkit_script_world_get_default(), "window-object-cleared",
                   G_CALLBACK(on_window_object_cleared), nullptr);
}
