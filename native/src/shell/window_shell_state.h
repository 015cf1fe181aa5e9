// The window shell's state, shared by the files of the shell's GTK side (window_shell.cpp,
// app_scheme.cpp). Nothing outside the shell sees it: window_shell.h keeps it opaque.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "app_context.h"
#include "bridge_protocol.h"
#include "script_dialogs.h"
#include "watchdog.h"

namespace tolami {

struct WindowShell {
  GtkApplication* app = nullptr;
  // The dialog switch, the command handler, the store and the folder grants.
  BridgeHost bridge;
  const AppContext* context = nullptr;

  WebKitWebContext* web_context = nullptr;
  WebKitUserContentManager* content_manager = nullptr;
  WebKitSettings* settings = nullptr;
  GtkWindow* main_window = nullptr;
  WebKitWebView* main_view = nullptr;
  // The page's alerts, confirms, prompts and leave warning in the host's own dialogs. Off
  // while WebDriver drives the window, which answers them through WebKit's, unless a test
  // asks for the host's.
  bool own_dialogs = true;
  ScriptDialogs dialogs;
  // The watchdog of the main view's page and its timer.
  Watchdog watchdog;
  guint probe_timer = 0;
};

}  // namespace tolami
