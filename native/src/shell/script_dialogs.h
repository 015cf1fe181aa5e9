// The page's alert, confirm, prompt and leave warning in the host's own GTK dialogs: the
// application's name as the title, Korean buttons whatever the system language, modal to the
// page's window. The answer goes back when the pupil gives it, so the main loop keeps running
// meanwhile. GTK and WebKit code, used by window_shell.cpp only.
#pragma once

#include <webkit2/webkit2.h>

namespace tolami {

struct ScriptDialogs {
  // Dialogs shown and not yet answered, in all windows. Their page waits for the pupil, not
  // for its own code, which the watchdog must not take for a hang.
  int open = 0;
};

// From now on `view` shows its script dialogs in the host's dialogs instead of WebKit's.
// `dialogs` must outlive the view.
void show_own_script_dialogs(ScriptDialogs& dialogs, WebKitWebView* view);

}  // namespace tolami
