#include "script_dialogs.h"

#include <gtk/gtk.h>

#include <string>
#include <string_view>
#include <vector>

#include "messages.h"
#include "test_dialog_report.h"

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
  report_script_dialog(layout.name, GTK_DIALOG(dialog), layout.default_response, message, entry);
  return TRUE;
}

}  // namespace

void show_own_script_dialogs(ScriptDialogs& dialogs, WebKitWebView* view) {
  g_signal_connect(view, "script-dialog", G_CALLBACK(on_script_dialog), &dialogs);
}

}  // namespace tolami
