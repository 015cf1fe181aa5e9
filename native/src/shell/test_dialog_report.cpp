// Compiled into test builds only.
#include "test_dialog_report.h"

#include <gdk/gdk.h>
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif
#include <nlohmann/json.hpp>

#include <fstream>

#include "test_seams.h"

namespace tolami {
namespace {

// What a dialog on screen shows, read from its widgets: {type, title, buttons (in reading
// order), default, window (its X id)}. `some_response` names one of its buttons.
nlohmann::json describe_dialog(const char* type, GtkDialog* dialog, int some_response) {
  nlohmann::json buttons = nlohmann::json::array();
  // Stays JSON null when no visible button holds the default.
  nlohmann::json default_button;
  // The response's widget is only a way in: its parent is the box that holds the buttons, and that
  // box's children are then listed.
  GtkWidget* some_button = gtk_dialog_get_widget_for_response(dialog, some_response);
  GList* children = gtk_container_get_children(GTK_CONTAINER(gtk_widget_get_parent(some_button)));
  for (GList* child = children; child; child = child->next) {
    if (!GTK_IS_BUTTON(child->data) || !gtk_widget_get_visible(GTK_WIDGET(child->data))) continue;
    const char* label = gtk_button_get_label(GTK_BUTTON(child->data));
    buttons.push_back(label ? label : "");
    if (gtk_widget_has_default(GTK_WIDGET(child->data))) default_button = label ? label : "";
  }
  // Frees the list cells alone; the widgets still belong to their container.
  g_list_free(children);
  // Remains 0 when the dialog has no GDK window yet or does not run on X11.
  unsigned long window = 0;
#ifdef GDK_WINDOWING_X11
  if (GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(dialog));
      gdk_window && GDK_IS_X11_WINDOW(gdk_window)) {
    window = gdk_x11_window_get_xid(gdk_window);
  }
#endif
  const char* title = gtk_window_get_title(GTK_WINDOW(dialog));
  return {{"type", type},
          {"title", title ? title : ""},
          {"buttons", buttons},
          {"default", default_button},
          {"window", window}};
}

// The temporary stream closes at the end of the statement, so the line is written out before the
// caller goes on. dump() without an indent escapes line breaks inside strings, which keeps one
// report on one line.
void append_report(const std::string& path, const nlohmann::json& line) {
  std::ofstream(path, std::ios::app) << line.dump() << '\n';
}

// Owned by the timer from report_file_chooser_soon until its last tick deletes it. `type` is kept
// as a bare pointer, so it must outlive the timer, as the callers' string literals do.
struct PendingChooserReport {
  std::string path;
  const char* type;
  int tries_left;
};

gboolean report_visible_chooser(gpointer data) {
  auto* pending = static_cast<PendingChooserReport*>(data);
  GtkWidget* chooser = nullptr;
  GList* toplevels = gtk_window_list_toplevels();
  for (GList* window = toplevels; window; window = window->next) {
    if (GTK_IS_FILE_CHOOSER_DIALOG(window->data) &&
        gtk_widget_get_mapped(GTK_WIDGET(window->data))) {
      chooser = GTK_WIDGET(window->data);
    }
  }
  g_list_free(toplevels);
  // With tries_left at 100, the first 99 ticks without a chooser leave the timer running; the
  // 100th brings it to 0 and falls through, ending the timer with nothing reported.
  if (!chooser && --pending->tries_left > 0) return G_SOURCE_CONTINUE;
  if (chooser) {
    nlohmann::json line = describe_dialog(pending->type, GTK_DIALOG(chooser), GTK_RESPONSE_ACCEPT);
    char* folder = gtk_file_chooser_get_current_folder(GTK_FILE_CHOOSER(chooser));
    line["folder"] = folder ? nlohmann::json(folder) : nlohmann::json();
    g_free(folder);
    append_report(pending->path, line);
  }
  delete pending;
  return G_SOURCE_REMOVE;
}
}  // namespace

// Reads the widgets at once, so the dialog must already be shown for its X id and default button
// to appear. A null `entry` is reported as JSON null, an empty one as "".
void report_script_dialog(const char* type, GtkDialog* dialog, int default_response,
                          const std::string& message, GtkWidget* entry) {
  const auto& report = test_seams().dialog_report;
  if (!report) return;
  nlohmann::json line = describe_dialog(type, dialog, default_response);
  line["message"] = message;
  line["entry"] = entry ? nlohmann::json(gtk_entry_get_text(GTK_ENTRY(entry))) : nlohmann::json();
  append_report(*report, line);
}

// Only starts a timer, so it can be called before a chooser that blocks: gtk_native_dialog_run in
// the save path runs a main loop of its own, which fires the ticks.
void report_file_chooser_soon(const char* type) {
  const auto& report = test_seams().dialog_report;
  if (!report) return;
  // Looked for every 50 ms for up to 5 s: the chooser maps once the main loop runs.
  g_timeout_add(50, report_visible_chooser, new PendingChooserReport{*report, type, 100});
}

}  // namespace tolami
