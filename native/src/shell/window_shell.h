// The desktop window: one GTK window whose whole content is a web view showing the embedded
// page under tolami://app/, the command bridge, and the folder dialog. GTK and WebKit stay
// behind this header, so another platform's shell can replace the shell's files alone
// (window_shell.cpp, app_scheme.cpp, script_dialogs.cpp).
//
// The page finds the host by a global object defined before its own scripts run, under two
// names: window.__TOLAMI_HOST__ and window.tolamiHost. Its client modules
// (web/src/host/bridge-core.js, bridge-dialog.js) are the only code that touches it.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "app_context.h"
#include "bridge_protocol.h"

namespace tolami {

struct WindowShell;
struct WindowShellDeleter {
  void operator()(WindowShell* shell) const;
};
using WindowShellPtr = std::unique_ptr<WindowShell, WindowShellDeleter>;

// The application object; a second launch with the same id hands over to the first one,
// which presents its window.
WindowShellPtr create_window_shell(std::string_view app_id);

// Lets the page's open({directory: true, title}) show the system folder chooser.
void add_folder_dialog(WindowShell& shell);

// The one state value handed to every command. Registering a second one aborts.
void manage_server_store(WindowShell& shell, ServerStore& store);

// Receives every command the page invokes, on the main thread, one at a time.
void set_command_handler(WindowShell& shell, CommandHandler handler);

// Opens the window and runs the event loop until the application ends; returns the exit
// status for the process.
int run_window_shell(WindowShell& shell, const AppContext& context);

}  // namespace tolami
