// A web process extension that hands the page a project folder's bundle as one ArrayBuffer,
// read inside the web process itself: the bytes never cross WebKit's IPC. A measuring
// prototype for native/bench/extension_bench.mjs, built only with TOLAMI_WEB_EXTENSION_BENCH.
//
// The main frame's global object gets
//   __tolamiBundleBytes(folderPath) -> ArrayBuffer   the bundle (project_bundle.h layout)
//   __tolamiBundleTimes                              the last call's split, in ms
// which reads synchronously on the page's thread. It checks nothing about the folder: the
// folder-grant rule the host applies to its own commands is not enforced here.
#include <webkit2/webkit-web-extension.h>

#include <cstring>
#include <string>
#include <string_view>

#include "project_bundle.h"

namespace {

constexpr const char* kFunctionName = "__tolamiBundleBytes";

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
  JSCValue* constructor = jsc_context_get_value(context, "ArrayBuffer");
  JSCValue* buffer = jsc_value_constructor_call(constructor, G_TYPE_DOUBLE,
                                                static_cast<double>(bundle.size()), G_TYPE_NONE);
  g_object_unref(constructor);
  gsize size = 0;
  void* data = jsc_value_array_buffer_get_data(buffer, &size);
  if (!data || size != bundle.size()) {
    g_object_unref(buffer);
    jsc_context_throw(context, "no memory for the bundle");
    return jsc_value_new_undefined(context);
  }
  const gint64 allocated = g_get_monotonic_time();
  std::memcpy(data, bundle.data(), size);
  const gint64 copied = g_get_monotonic_time();
  // The split of the call's time, for the benchmark: reading, allocating, copying (ms).
  char* times = g_strdup_printf("{\"read\":%.1f,\"allocate\":%.1f,\"copy\":%.1f}",
                                (read - start) / 1000.0, (allocated - read) / 1000.0,
                                (copied - allocated) / 1000.0);
  JSCValue* split = jsc_value_new_from_json(context, times);
  g_free(times);
  jsc_context_set_value(context, "__tolamiBundleTimes", split);
  g_object_unref(split);
  return buffer;
}

void on_window_object_cleared(WebKitScriptWorld* world, WebKitWebPage*, WebKitFrame* frame,
                              gpointer) {
  // Only the page itself; a frame inside it (the preview) gets nothing of its own.
  if (!webkit_frame_is_main_frame(frame)) return;
  JSCContext* context = webkit_frame_get_js_context_for_script_world(frame, world);
  JSCValue* function =
      jsc_value_new_function(context, kFunctionName, G_CALLBACK(bundle_bytes), nullptr, nullptr,
                             JSC_TYPE_VALUE, 1, G_TYPE_STRING);
  JSCValue* global = jsc_context_get_global_object(context);
  jsc_value_object_set_property(global, kFunctionName, function);
  g_object_unref(global);
  g_object_unref(function);
  g_object_unref(context);
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize_with_user_data(
    WebKitWebExtension*, const GVariant*) {
  g_signal_connect(webkit_script_world_get_default(), "window-object-cleared",
                   G_CALLBACK(on_window_object_cleared), nullptr);
}
