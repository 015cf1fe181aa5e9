// The page's bridge to the host, defined by the web process extension in the app page's own
// main frame only. The host answers no script message handler: a handler registered in the
// page's script world is visible to every frame of the view (the preview's too) and the
// host could not tell who sent a message. Here the extension, which knows each frame,
// defines the bridge object before any script of the app page runs and carries each request
// to the window as a user message of its page (kBridgeRequestMessage), which the window
// answers for its main view alone.
#pragma once

#include <webkit2/webkit-web-extension.h>

#include <string>

namespace tolami {

// Whether `frame` is the app page itself: the main frame of its page, showing an address
// under `app_origin` (the origin followed by "/").
bool is_app_page_frame(WebKitFrame* frame, const std::string& app_origin);

// Defines window.__TOLAMI_HOST__ and window.tolamiHost (the same frozen object, neither
// writable nor configurable) in `context`, the app page's main frame: invoke(command, args)
// returns a promise of the command's value that rejects with its error text.
void define_host_bridge(JSCContext* context, WebKitWebExtension* extension, WebKitWebPage* page,
                        const std::string& app_origin);

}  // namespace tolami
