// A promise made for the page by native code, and its settling later, from a callback.
#pragma once

#include <jsc/jsc.h>

#include <utility>

namespace tolami {

// The two settling functions of a promise handed to the page, held until it settles.
struct PendingPromise {
  JSCValue* resolve;
  JSCValue* reject;
};

// A new promise in `context` and its pending settlement (settle it exactly once). It
// settles from a timer rather than straight from the native call, so that the page's
// reactions run as they would after any other task.
inline std::pair<JSCValue*, PendingPromise*> make_pending_promise(JSCContext* context) {
  JSCValue* maker = jsc_context_evaluate(context, R"JS((() => {
  let resolve, reject;
  const promise = new Promise((ok, fail) => { resolve = ok; reject = fail; });
  return {
    promise,
    resolve: (value) => setTimeout(resolve, 0, value),
    reject: (reason) => setTimeout(reject, 0, reason),
  };
})())JS",
                                         -1);
  JSCValue* promise = jsc_value_object_get_property(maker, "promise");
  auto* pending = new PendingPromise{jsc_value_object_get_property(maker, "resolve"),
                                     jsc_value_object_get_property(maker, "reject")};
  g_object_unref(maker);
  return {promise, pending};
}

// Resolves (`ok`) or rejects the promise with `value` and frees `pending`.
inline void settle_promise(PendingPromise* pending, bool ok, JSCValue* value) {
  JSCValue* result = jsc_value_function_call(ok ? pending->resolve : pending->reject,
                                             JSC_TYPE_VALUE, value, G_TYPE_NONE);
  if (result) g_object_unref(result);
  g_object_unref(pending->resolve);
  g_object_unref(pending->reject);
  delete pending;
}

// The same with a string.
inline void settle_promise(PendingPromise* pending, bool ok, const char* text) {
  JSCValue* value = jsc_value_new_string(jsc_value_get_context(pending->resolve), text);
  settle_promise(pending, ok, value);
  g_object_unref(value);
}

}  // namespace tolami
