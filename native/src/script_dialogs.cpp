#include "script_dialogs.h"

#include <gtk/gtk.h>
#ifdef TOLAMI_TEST_BUILD
#include <gdk/gdk.h>
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif
#include <nlohmann/json.hpp>

#include <fstream>
#endif

#include <string>
#include <string_view>
#include <vector>

#include "messages.h"

namespace tolami {
namespace {

// The leave warning's answers; GTK_RESPONSE_DELETE_EVENT (Escape, closing the dialog) stays.
constexpr int kStay = GTK_RESPONSE_CANCEL;
constexpr int kLeave = GTK_RESPONSE_ACCEPT;

struct Button {
  std::string_view label;
  int response;
};

// What one kind of dialog shows. Buttons in reading order; the default answers Enter.
struct DialogLayout {
  const char* name;
  std::vector<Button> buttons;
  int default_response;
  bool entry;
};

DialogLayout layout_for(WebKitScriptDialogType type) {
  switch (type) {
    case WEBKIT_SCRIPT_DIALOG_ALERT:
      return {"alert", {{messages::kDialogConfirm, GTK_RESPONSE_OK}}, GTK_RESPONSE_OK, false};
    case WEBKIT_SCRIPT_DIALOG_CONFIRM:
      return {"confirm",
              {{messages::kDialogCancel, GTK_RESPONSE_CANCEL},
               {messages::kDialogConfirm, GTK_RESPONSE_OK}},
              GTK_RESPONSE_OK,
              false};
    case WEBKIT_SCRIPT_DIALOG_PROMPT:
      return {"prompt",
              {{messages::kDialogCancel, GTK_RESPONSE_CANCEL},
               {messages::kDialogConfirm, GTK_RESPONSE_OK}},
              GTK_RESPONSE_OK,
              true};
    case WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM:
      break;
  }
  // Staying is the safe answer: Enter keeps the edits too.
  return {
      "beforeunload", {{messages::kLeaveStay, kStay}, {messages::kLeaveGo, kLeave}}, kStay, false};
}

// One dialog on screen: the page's question, held until the pupil answers.
struct OpenDialog {
  ScriptDialogs* dialogs;
  WebKitScriptDialog* question;  // owned reference
  GtkWidget* entry = nullptr;
  bool answered = false;
};

void answer(OpenDialog& open, int response) {
  if (open.answered) return;
  open.answered = true;
  WebKitScriptDialog* question = open.question;
  switch (webkit_script_dialog_get_dialog_type(question)) {
    case WEBKIT_SCRIPT_DIALOG_ALERT:
      break;
    case WEBKIT_SCRIPT_DIALOG_CONFIRM:
      webkit_script_dialog_confirm_set_confirmed(question, response == GTK_RESPONSE_OK);
      break;
    case WEBKIT_SCRIPT_DIALOG_PROMPT:
      // Without a text the prompt answers null, as a cancelled one does.
      if (response == GTK_RESPONSE_OK) {
        webkit_script_dialog_prompt_set_text(question, gtk_entry_get_text(GTK_ENTRY(open.entry)));
      }
      break;
    case WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM:
      webkit_script_dialog_confirm_set_confirmed(question, response == kLeave);
      break;
  }
  webkit_script_dialog_close(question);
}

void on_response(GtkDialog* dialog, int response, gpointer data) {
  answer(*static_cast<OpenDialog*>(data), response);
  gtk_widget_destroy(GTK_WIDGET(dialog));
}

// Also reached without an answer when the dialog goes with its window: the page then gets
// the cancelling answer.
void on_destroy(GtkWidget*, gpointer data) {
  auto* open = static_cast<OpenDialog*>(data);
  answer(*open, GTK_RESPONSE_DELETE_EVENT);
  webkit_script_dialog_unref(open->question);
  --open->dialogs->open;
  delete open;
}

// The page's text as given, line breaks included; a long one wraps and, past a screenful,
// scrolls.
GtkWidget* message_area(const char* text) {
  GtkWidget* label = gtk_label_new(text);
  gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
  gtk_label_set_line_wrap_mode(GTK_LABEL(label), PANGO_WRAP_WORD_CHAR);
  gtk_label_set_max_width_chars(GTK_LABEL(label), 60);
  gtk_label_set_xalign(GTK_LABEL(label), 0);
  gtk_label_set_yalign(GTK_LABEL(label), 0);
  GtkWidget* scroller = gtk_scrolled_window_new(nullptr, nullptr);
  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scroller), GTK_POLICY_NEVER,
                                 GTK_POLICY_AUTOMATIC);
  gtk_scrolled_window_set_propagate_natural_width(GTK_SCROLLED_WINDOW(scroller), TRUE);
  gtk_scrolled_window_set_propagate_natural_height(GTK_SCROLLED_WINDOW(scroller), TRUE);
  gtk_scrolled_window_set_max_content_height(GTK_SCROLLED_WINDOW(scroller), 400);
  gtk_container_add(GTK_CONTAINER(scroller), label);
  return scroller;
}

#ifdef TOLAMI_TEST_BUILD
// What a dialog on screen shows, read from its widgets: {type, title, buttons (in reading
// order), default, window (its X id)}. `some_response` names one of its buttons.
nlohmann::json describe_dialog(const char* type, GtkDialog* dialog, int some_response) {
  nlohmann::json buttons = nlohmann::json::array();
  nlohmann::json default_button;
  GtkWidget* some_button = gtk_dialog_get_widget_for_response(dialog, some_response);
  GList* children = gtk_container_get_children(GTK_CONTAINER(gtk_widget_get_parent(some_button)));
  for (GList* child = children; child; child = child->next) {
    if (!GTK_IS_BUTTON(child->data) || !gtk_widget_get_visible(GTK_WIDGET(child->data))) continue;
    const char* label = gtk_button_get_label(GTK_BUTTON(child->data));
    buttons.push_back(label ? label : "");
    if (gtk_widget_has_default(GTK_WIDGET(child->data))) default_button = label ? label : "";
  }
  g_list_free(children);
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

void append_report(const std::string& path, const nlohmann::json& line) {
  std::ofstream(path, std::ios::app) << line.dump() << '\n';
}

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
  if (!chooser && --pending->tries_left > 0) return G_SOURCE_CONTINUE;
  if (chooser) {
    append_report(pending->path,
                  describe_dialog(pending->type, GTK_DIALOG(chooser), GTK_RESPONSE_ACCEPT));
  }
  delete pending;
  return G_SOURCE_REMOVE;
}
#endif

gboolean on_script_dialog(WebKitWebView* view, WebKitScriptDialog* question, gpointer data) {
  auto& dialogs = *static_cast<ScriptDialogs*>(data);
  const WebKitScriptDialogType type = webkit_script_dialog_get_dialog_type(question);
  const DialogLayout layout = layout_for(type);
  // The leave warning carries the text the page put into its beforeunload event; a page
  // that only prevented the unload (a pupil's page in the preview) gets the window's own.
  const char* given = webkit_script_dialog_get_message(question);
  const std::string message =
      type == WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM && !(given && *given)
          ? std::string(messages::kLeaveWarning)
          : std::string(given ? given : "");

  GtkWidget* toplevel = gtk_widget_get_toplevel(GTK_WIDGET(view));
  GtkWidget* dialog = gtk_dialog_new();
  const std::string title(messages::kProductName);
  gtk_window_set_title(GTK_WINDOW(dialog), title.c_str());
  if (GTK_IS_WINDOW(toplevel)) {
    gtk_window_set_transient_for(GTK_WINDOW(dialog), GTK_WINDOW(toplevel));
    gtk_window_set_destroy_with_parent(GTK_WINDOW(dialog), TRUE);
  }
  gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
  gtk_window_set_resizable(GTK_WINDOW(dialog), FALSE);
  gtk_window_set_type_hint(GTK_WINDOW(dialog), GDK_WINDOW_TYPE_HINT_DIALOG);
  gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER_ON_PARENT);

  GtkWidget* content = gtk_dialog_get_content_area(GTK_DIALOG(dialog));
  gtk_container_set_border_width(GTK_CONTAINER(content), 12);
  gtk_box_set_spacing(GTK_BOX(content), 12);
  gtk_box_pack_start(GTK_BOX(content), message_area(message.c_str()), TRUE, TRUE, 0);
  GtkWidget* entry = nullptr;
  if (layout.entry) {
    entry = gtk_entry_new();
    const char* proposed = webkit_script_dialog_prompt_get_default_text(question);
    gtk_entry_set_text(GTK_ENTRY(entry), proposed ? proposed : "");
    gtk_entry_set_activates_default(GTK_ENTRY(entry), TRUE);
    gtk_box_pack_start(GTK_BOX(content), entry, FALSE, FALSE, 0);
  }
  for (const Button& button : layout.buttons) {
    const std::string label(button.label);
    gtk_dialog_add_button(GTK_DIALOG(dialog), label.c_str(), button.response);
  }
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), layout.default_response);

  auto* open = new OpenDialog{&dialogs, webkit_script_dialog_ref(question), entry};
  ++dialogs.open;
  g_signal_connect(dialog, "response", G_CALLBACK(on_response), open);
  g_signal_connect(dialog, "destroy", G_CALLBACK(on_destroy), open);
  // A page whose process ended waits for nothing: its question goes with it, and the page
  // the host brings back is watched again.
  g_signal_connect_object(view, "web-process-terminated", G_CALLBACK(gtk_widget_destroy), dialog,
                          G_CONNECT_SWAPPED);
  gtk_widget_show_all(dialog);
  // Enter answers with the default: the typed text for a prompt, the button otherwise.
  gtk_widget_grab_focus(
      entry ? entry
            : gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), layout.default_response));
#ifdef TOLAMI_TEST_BUILD
  if (!dialogs.report_path.empty()) {
    nlohmann::json line = describe_dialog(layout.name, GTK_DIALOG(dialog), layout.default_response);
    line["message"] = message;
    line["entry"] = entry ? nlohmann::json(gtk_entry_get_text(GTK_ENTRY(entry))) : nlohmann::json();
    append_report(dialogs.report_path, line);
  }
#endif
  return TRUE;
}

}  // namespace

void show_own_script_dialogs(ScriptDialogs& dialogs, WebKitWebView* view) {
  g_signal_connect(view, "script-dialog", G_CALLBACK(on_script_dialog), &dialogs);
}

#ifdef TOLAMI_TEST_BUILD
void report_file_chooser_soon(const ScriptDialogs& dialogs, const char* type) {
  if (dialogs.report_path.empty()) return;
  // Looked for every 50 ms for up to 5 s: the chooser maps once the main loop runs.
  g_timeout_add(50, report_visible_chooser,
                new PendingChooserReport{dialogs.report_path, type, 100});
}
#endif

}  // namespace tolami
