// The answers under tolami://app/: the page's own files, the preview's virtual server (the
// main page answers for its project files) and the project bundle, streamed to the page's
// loader or, for the web extension, the folder behind a bundle address. GTK and WebKit code,
// part of the window shell.
#pragma once

#include <webkit2/webkit2.h>

namespace tolami {

struct WindowShell;

// The handler of the app scheme's requests; `shell` is the WindowShell.
void answer_app_scheme_request(WebKitURISchemeRequest* request, gpointer shell);

// The handler of a view's user messages (the web extension's folder question); `shell` is
// the WindowShell. Other messages are left to WebKit.
gboolean answer_user_message(WebKitWebView* view, WebKitUserMessage* message, gpointer shell);

}  // namespace tolami
