#include "host_bridge.h"

#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "bridge_contract.h"
#include "bridge_protocol.h"
#include "js_promise.h"

namespace tolami {
namespace {

// The page's side, evaluated before any page script and called with post() and the bridge's
// names (contract::kHostBridgeGlobals). Requests and answers travel as JSON text: the answer is
// {ok, value|error}, so that a failed command rejects with its own text rather than with a
// wrapping Error.
constexpr char kBridgeFactory[] = R"JS((function (post, names) {
  'use strict';
  var host = Object.freeze({
    invoke: function (command, args) {
      var request = JSON.stringify({ command: String(command), args: args === undefined ? {} : args });
      return post(request).then(function (text) {
        var answer = JSON.parse(text);
        if (answer && answer.ok) return answer.value;
        throw answer ? answer.error : 'no answer from the host';
      });
    },
  });
  names.forEach(function (name) {
    Object.defineProperty(window, name, { value: host, enumerable: false, writable: false, configurable: false });
  });
}))JS";

struct Bridge {
  WebKitWebExtension* extension;  // lives as long as the web process
  guint64 page_id;
  std::string app_origin;
};

void on_answered(GObject* source, GAsyncResult* result, gpointer data) {
  auto* pending = static_cast<PendingPromise*>(data);
  GError* error = nullptr;
  WebKitUserMessage* reply =
      webkit_web_page_send_message_to_view_finish(WEBKIT_WEB_PAGE(source), result, &error);
  GVariant* answer = reply ? webkit_user_message_get_parameters(reply) : nullptr;
  if (answer && g_variant_is_of_type(answer, G_VARIANT_TYPE_STRING)) {
    settle_promise(pending, true, g_variant_get_string(answer, nullptr));
  } else {
    settle_promise(pending, false, "no answer from the host");
  }
  if (reply) g_object_unref(reply);
  g_clear_error(&error);
}

// post(requestText) -> Promise<answerText>, for the page whose id is the function's data.
JSCValue* post_request(const char* request, gpointer data) {
  const auto& bridge = *static_cast<const Bridge*>(data);
  JSCContext* context = jsc_context_get_current();
  auto [promise, pending] = make_pending_promise(context);
  WebKitWebPage* page = webkit_web_extension_get_page(bridge.extension, bridge.page_id);
  // Asked again at each call: the function stays only with the document it was made for,
  // but whatever shows in the page's main frame now must be the app page too.
  const char* shown = page ? webkit_web_page_get_uri(page) : nullptr;
  if (!request || !shown || !std::string_view(shown).starts_with(bridge.app_origin + "/")) {
    settle_promise(pending, false, "the host is not available");
    return promise;
  }
  WebKitUserMessage* message = webkit_user_message_new(std::string(kBridgeRequestMessage).c_str(),
                                                       g_variant_new_string(request));
  webkit_web_page_send_message_to_view(page, message, nullptr, on_answered, pending);
  return promise;
}

}  // namespace

bool is_app_page_frame(WebKitFrame* frame, const std::string& app_origin) {
  if (!frame || !webkit_frame_is_main_frame(frame)) return false;
  const char* uri = webkit_frame_get_uri(frame);
  return uri && std::string_view(uri).starts_with(app_origin + "/");
}

void define_host_bridge(JSCContext* context, WebKitWebExtension* extension, WebKitWebPage* page,
                        const std::string& app_origin) {
  auto* bridge = new Bridge{extension, webkit_web_page_get_id(page), app_origin};
  JSCValue* post = jsc_value_new_function(
      context, nullptr, G_CALLBACK(post_request), bridge,
      [](gpointer data) { delete static_cast<Bridge*>(data); }, JSC_TYPE_VALUE, 1, G_TYPE_STRING);
  std::vector<std::string> name_texts(std::begin(contract::kHostBridgeGlobals),
                                      std::end(contract::kHostBridgeGlobals));
  std::vector<const char*> names;
  for (const std::string& name : name_texts) names.push_back(name.c_str());
  names.push_back(nullptr);
  JSCValue* name_array = jsc_value_new_array_from_strv(context, names.data());
  JSCValue* factory = jsc_context_evaluate(context, kBridgeFactory, -1);
  JSCValue* done = jsc_value_function_call(factory, JSC_TYPE_VALUE, post, JSC_TYPE_VALUE,
                                           name_array, G_TYPE_NONE);
  if (done) g_object_unref(done);
  g_object_unref(factory);
  g_object_unref(name_array);
  g_object_unref(post);
}

}  // namespace tolami
