#include "page_memory.h"

#include <JavaScriptCore/JavaScript.h>
#include <malloc.h>

#include "log_domain.h"

namespace tolami {
namespace {

// A collection right after the page lets go of a project gives back only part of it: a
// second one a few seconds later gives back about as much again; a third, nothing more.
constexpr guint kSecondCollectionSeconds = 5;

struct Release {
  WebKitWebExtension* extension;
  guint64 page_id;
};

// Runs from the main loop, outside any script, so no caller's frame keeps garbage alive.
// JSGarbageCollect is the engine's one public call for this: it tells the heap that a large
// graph was abandoned, and the heap collects it on its own timer, soon, instead of waiting
// for the page's next allocations. (Calls that collect at once, or that empty the engine's
// caches, are the engine's private symbols, which may change meaning with any WebKit
// update.) What earlier collections freed goes back to the system.
gboolean release_now(const Release& release) {
  WebKitWebPage* page = webkit_web_extension_get_page(release.extension, release.page_id);
  if (!page) return G_SOURCE_REMOVE;
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  JSGarbageCollect(
      webkit_frame_get_javascript_global_context(webkit_web_page_get_main_frame(page)));
  G_GNUC_END_IGNORE_DEPRECATIONS
  ::malloc_trim(0);
  g_log(kLogDomain, G_LOG_LEVEL_DEBUG, "the page's memory was released");
  return G_SOURCE_REMOVE;
}

}  // namespace

void release_page_memory(WebKitWebExtension* extension, guint64 page_id, bool again) {
  static guint now = 0;
  static guint later = 0;
  static Release release;
  release = {extension, page_id};
  if (now == 0) {
    now = g_idle_add_full(
        G_PRIORITY_DEFAULT_IDLE,
        [](gpointer) {
          now = 0;
          return release_now(release);
        },
        nullptr, nullptr);
  }
  if (!again) return;
  if (later != 0) g_source_remove(later);
  later = g_timeout_add_seconds(
      kSecondCollectionSeconds,
      [](gpointer) {
        later = 0;
        return release_now(release);
      },
      nullptr);
}

}  // namespace tolami
