// The web process extension the window loads into every page process: it defines the host's
// bridge in the app page (host_bridge.h) and hands the app page a project folder's bundle
// (project_bundle.h layout) as one ArrayBuffer, read inside the web process itself, so the
// bytes never cross WebKit's IPC.
//
// The main frame's global object gets
//   __tolamiReadBundle(address) -> Promise<ArrayBuffer>
//   __tolamiReleaseMemory(again) (the page's garbage collected on the next idle turn and,
//                                 with `again`, once more a few seconds later; page_memory.h)
// where `address` is a one-time bundle address the bridge handed out (bundle:ticket, only for
// folders the pupil chose). The extension asks the window for the folder behind it (the
// message kBundleFolderMessage, answered for the main view's page only, once per address)
// and then reads the folder with the core's listing code; the promise rejects with the
// window's Korean text when it refuses the address.
//
// The folder is read on the page's thread, straight into the ArrayBuffer (about 0.3 s for
// 55 MB). Reading on a worker thread into memory of our own and copying that into the
// ArrayBuffer afterwards kept the page free meanwhile but made the whole call about 0.3 s
// slower at that size (bench/window/extension.sh).
//
// Only the app page's main frame gets these functions, and the host's bridge
// (host_bridge.h) with them; the preview runs under an origin of its own and cannot reach
// them.
#include <webkit2/webkit-web-extension.h>

#include <malloc.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "bridge_contract.h"
#include "bridge_protocol.h"
#include "host_bridge.h"
#include "js_promise.h"
#include "log_domain.h"
#include "messages.h"
#include "page_memory.h"
#include "posix_files.h"
#include "project_bundle.h"
#include "project_files.h"

namespace {

// The names the page calls them by (contract/bridge.json: pageGlobals).
const std::string kReadBundleName(tolami::contract::kReadBundleGlobal);
const std::string kReleaseMemoryName(tolami::contract::kReleaseMemoryGlobal);

WebKitWebExtension* extension = nullptr;
// The origin of the app page, as the window hands it over ("tolami://app").
std::string app_origin;

std::string text(std::string_view view) { return std::string(view); }

// A new ArrayBuffer of `size` bytes and the address of its bytes, or nullopt. JavaScript
// allocates it: an ArrayBuffer over memory of ours (jsc_value_new_array_buffer) crashes the
// web process, whose JavaScriptCore cannot give up its caged heap for it.
std::optional<std::pair<JSCValue*, char*>> new_array_buffer(JSCContext* context, std::size_t size) {
  JSCValue* constructor = jsc_context_get_value(context, "ArrayBuffer");
  JSCValue* buffer = jsc_value_constructor_call(constructor, G_TYPE_DOUBLE,
                                                static_cast<double>(size), G_TYPE_NONE);
  g_object_unref(constructor);
  gsize got = 0;
  void* data = buffer && jsc_value_is_array_buffer(buffer)
                   ? jsc_value_array_buffer_get_data(buffer, &got)
                   : nullptr;
  if (!data || got != size) {
    if (buffer) g_object_unref(buffer);
    jsc_context_clear_exception(context);  // a RangeError for a size it cannot allocate
    return std::nullopt;
  }
  return std::pair{buffer, static_cast<char*>(data)};
}

// The bundle copied from memory: the road for a folder that cannot be listed (its failure
// record) or that changed while it was read.
JSCValue* copied_bundle(JSCContext* context, const std::string& folder) {
  std::string bundle;
  bundle.reserve(1 << 20);
  tolami::write_project_bundle(folder, [&bundle](std::string_view piece) {
    bundle.append(piece);
    return true;
  });
  auto buffer = new_array_buffer(context, bundle.size());
  if (!buffer) return nullptr;
  std::memcpy(buffer->second, bundle.data(), bundle.size());
  return buffer->first;
}

// The folder's bundle as an ArrayBuffer, or nullptr when there is no memory for it. The
// files' sizes come first, then one buffer of the bundle's exact size that every file is
// read into in place; a folder that changes meanwhile takes the copying road.
JSCValue* read_bundle(JSCContext* context, const std::string& folder) {
  auto found = tolami::find_project_files(folder);
  if (!found) return copied_bundle(context, folder);  // the failure record
  const std::string header = tolami::bundle_header(found->size());
  std::vector<std::size_t> sizes;
  std::vector<std::string> records;
  std::size_t total = header.size() + 1;
  for (const tolami::FoundFile& file : *found) {
    const auto size = tolami::found_file_size(folder, file);
    if (!size) return copied_bundle(context, folder);
    sizes.push_back(*size);
    records.push_back(tolami::bundle_file_record(file.path, sizes.back()));
    total += records.back().size() + sizes.back();
  }
  auto buffer = new_array_buffer(context, total);
  if (!buffer) return nullptr;
  char* at = std::copy(header.begin(), header.end(), buffer->second);
  for (std::size_t i = 0; i < found->size(); ++i) {
    at = std::copy(records[i].begin(), records[i].end(), at);
    if (!tolami::read_found_file_exactly(folder, (*found)[i], std::span(at, sizes[i]))) {
      g_object_unref(buffer->first);
      return copied_bundle(context, folder);
    }
    at += sizes[i];
  }
  *at = tolami::kBundleEndTag;
  return buffer->first;
}

using tolami::PendingPromise;

void finish_read(PendingPromise* pending, const std::optional<std::string>& folder,
                 const std::string& refusal) {
  if (!folder) {
    tolami::settle_promise(pending, false, refusal.c_str());
    return;
  }
  JSCContext* context = jsc_value_get_context(pending->resolve);
  if (JSCValue* bundle = read_bundle(context, *folder)) {
    tolami::settle_promise(pending, true, bundle);
    g_object_unref(bundle);
  } else {
    tolami::settle_promise(pending, false, text(tolami::messages::kBundleTooLarge).c_str());
  }
  // Reading left freed buffers behind; hand them back rather than keep them.
  ::malloc_trim(0);
}

// The window's answer: the folder as a byte string, or its refusal as a string.
void on_folder_answered(GObject* source, GAsyncResult* result, gpointer data) {
  auto* pending = static_cast<PendingPromise*>(data);
  GError* error = nullptr;
  WebKitUserMessage* reply =
      webkit_web_page_send_message_to_view_finish(WEBKIT_WEB_PAGE(source), result, &error);
  std::optional<std::string> folder;
  std::string refusal = text(tolami::messages::kBundleRefused);
  if (reply) {
    GVariant* answer = webkit_user_message_get_parameters(reply);
    if (answer && g_variant_is_of_type(answer, G_VARIANT_TYPE_BYTESTRING)) {
      folder = g_variant_get_bytestring(answer);
    } else if (answer && g_variant_is_of_type(answer, G_VARIANT_TYPE_STRING)) {
      refusal = g_variant_get_string(answer, nullptr);
    }
    g_object_unref(reply);
  }
  if (error) g_error_free(error);
  finish_read(pending, folder, refusal);
}

JSCValue* read_bundle_function(const char* address, gpointer data) {
  auto [promise, pending] = tolami::make_pending_promise(jsc_context_get_current());
  const guint64 page_id = GPOINTER_TO_SIZE(data);
  WebKitWebPage* page = extension ? webkit_web_extension_get_page(extension, page_id) : nullptr;
  if (!page || !address) {
    finish_read(pending, std::nullopt, text(tolami::messages::kBundleRefused));
    return promise;
  }
  WebKitUserMessage* message = webkit_user_message_new(
      std::string(tolami::kBundleFolderMessage).c_str(), g_variant_new_string(address));
  webkit_web_page_send_message_to_view(page, message, nullptr, on_folder_answered, pending);
  return promise;
}

void release_memory_function(gboolean again, gpointer data) {
  if (extension) tolami::release_page_memory(extension, GPOINTER_TO_SIZE(data), again);
}

// Sets global[name] to a function calling `callback` with the page's id as its data.
void add_function(JSCContext* context, JSCValue* global, const char* name, GCallback callback,
                  WebKitWebPage* page, GType returns, std::vector<GType> parameters) {
  JSCValue* function = jsc_value_new_functionv(
      context, name, callback, GSIZE_TO_POINTER(webkit_web_page_get_id(page)), nullptr, returns,
      static_cast<guint>(parameters.size()), parameters.data());
  jsc_value_object_set_property(global, name, function);
  g_object_unref(function);
}

void on_window_object_cleared(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame,
                              gpointer) {
  // Only the app page itself: neither a frame inside it (the preview) nor another page (a
  // preview window) gets anything.
  if (!tolami::is_app_page_frame(frame, app_origin)) return;
  JSCContext* context = webkit_frame_get_js_context_for_script_world(frame, world);
  tolami::define_host_bridge(context, extension, page, app_origin);
  JSCValue* global = jsc_context_get_global_object(context);
  add_function(context, global, kReadBundleName.c_str(), G_CALLBACK(read_bundle_function), page,
               JSC_TYPE_VALUE, {G_TYPE_STRING});
  add_function(context, global, kReleaseMemoryName.c_str(), G_CALLBACK(release_memory_function),
               page, G_TYPE_NONE, {G_TYPE_BOOLEAN});
  g_object_unref(global);
  g_object_unref(context);
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize_with_user_data(
    WebKitWebExtension* web_extension, const GVariant* user_data) {
  extension = web_extension;
  // The window names the app page's origin; without it no page gets anything.
  auto* data = const_cast<GVariant*>(user_data);
  if (data && g_variant_is_of_type(data, G_VARIANT_TYPE_STRING)) {
    app_origin = g_variant_get_string(data, nullptr);
  }
  if (app_origin.empty()) return;
  g_log(tolami::kLogDomain, G_LOG_LEVEL_DEBUG, "the bundle web extension is loaded");
  g_signal_connect(webkit_script_world_get_default(), "window-object-cleared",
                   G_CALLBACK(on_window_object_cleared), nullptr);
}
