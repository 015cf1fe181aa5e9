#include "window_shell.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "app_scheme.h"
#include "bridge_contract.h"
#include "bridge_protocol.h"
#include "dialog_start.h"
#include "log_domain.h"
#include "messages.h"
#include "script_dialogs.h"
#include "test_dialog_report.h"
#include "test_seams.h"
#include "watchdog.h"
#include "window_shell_state.h"

namespace tolami {

namespace {

constexpr char kScheme[] = "tolami";

// The origin the app page is shown under: its own scheme, or the dev server's.
std::string page_origin() {
#ifdef TOLAMI_DEV_SERVER_ORIGIN
  return TOLAMI_DEV_SERVER_ORIGIN;
#else
  return std::string(contract::kAppOrigin);
#endif
}

bool is_under(const char* uri, std::string_view origin) {
  return uri && std::string_view(uri).starts_with(std::string(origin) + "/");
}

std::string start_uri(const AppContext& context) {
  return page_origin() + context.window.start_page;
}

// --- the command bridge -------------------------------------------------------------------
// The web extension defines the bridge in the app page's main frame and sends each request
// as a user message of the main view's page (host_bridge.h); nothing else can send one. The
// answer travels as JSON text and is parsed in the page: result key order is part of the
// contract.

void reply_with_json(WebKitUserMessage* message, const std::string& json) {
  const std::string name(kBridgeRequestMessage);
  webkit_user_message_send_reply(
      message, webkit_user_message_new(name.c_str(), g_variant_new_string(json.c_str())));
}

// Holds a pending answer to the page while the folder chooser is open.
struct FolderDialogRequest {
  WindowShell* shell;
  WebKitUserMessage* message;  // owned reference
  // Set for the new-project dialog: the folder to make inside the chosen one.
  std::optional<std::string> new_project_name;
};

// The record of the project folder chosen last, in the host's data folder (beside the page's
// website data), where the next folder dialog starts.
std::filesystem::path chosen_folder_record(const WindowShell& shell) {
  return chosen_folder_file(std::filesystem::path(g_get_user_data_dir()) /
                            shell.context->identity.app_id);
}

void finish_folder_request(FolderDialogRequest* request, const char* path) {
  const std::optional<std::string> chosen = path ? std::optional<std::string>(path) : std::nullopt;
  BridgeHost& bridge = request->shell->bridge;
  if (chosen) remember_chosen_folder(chosen_folder_record(*request->shell), *chosen);
  reply_with_json(request->message,
                  request->new_project_name
                      ? answer_new_project_choice(bridge, chosen, *request->new_project_name)
                      : answer_folder_choice(bridge, chosen));
  g_object_unref(request->message);
  delete request;
}

void on_folder_chosen(GtkNativeDialog* chooser, gint response, gpointer data) {
  auto* request = static_cast<FolderDialogRequest*>(data);
  char* path = response == GTK_RESPONSE_ACCEPT
                   ? gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(chooser))
                   : nullptr;
  finish_folder_request(request, path);
  g_free(path);
  g_object_unref(chooser);
}

void open_folder_dialog(WindowShell& shell, const BridgeAction& action,
                        WebKitUserMessage* message) {
  auto* request = new FolderDialogRequest{&shell, WEBKIT_USER_MESSAGE(g_object_ref(message)),
                                          action.new_project_name};
  const std::string& title = action.dialog_title;
  // Typing into the real chooser is unreliable under Xvfb; tests name the folder instead
  // (an empty value stands for cancelling), answered on the next turn of the main loop, as
  // the real dialog answers, or after a delay, for a pupil's time in it.
  if (const auto& picked = test_seams().pick_folder) {
    struct DelayedAnswer {
      FolderDialogRequest* request;
      std::string path;
    };
    g_timeout_add(
        static_cast<guint>(test_seams().pick_delay.count()),
        [](gpointer data) {
          auto* answer = static_cast<DelayedAnswer*>(data);
          finish_folder_request(answer->request,
                                answer->path.empty() ? nullptr : answer->path.c_str());
          delete answer;
          return G_SOURCE_REMOVE;
        },
        new DelayedAnswer{request, *picked});
    return;
  }
  const std::string accept(messages::kFolderDialogAccept), cancel(messages::kDialogCancel);
  GtkFileChooserNative* chooser = gtk_file_chooser_native_new(title.c_str(), shell.main_window,
                                                              GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER,
                                                              accept.c_str(), cancel.c_str());
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
  gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(chooser), FALSE);
  // Where the pupil was last time, instead of an empty recent list every lesson.
  const auto start = dialog_start_folder(
      read_chosen_folder(chosen_folder_record(shell)), [](const std::string& path) {
        return g_file_test(path.c_str(), G_FILE_TEST_IS_DIR) != FALSE;
      });
  if (start) gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(chooser), start->c_str());
  g_signal_connect(chooser, "response", G_CALLBACK(on_folder_chosen), request);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
  report_file_chooser_soon("folder");
}

// Answers the bridge's requests of the main view's app page; every other message goes to
// the app scheme's answers (the web extension's bundle question).
gboolean on_user_message(WebKitWebView* view, WebKitUserMessage* message, gpointer data) {
  auto& shell = *static_cast<WindowShell*>(data);
  if (std::string_view(webkit_user_message_get_name(message)) != kBridgeRequestMessage) {
    return answer_user_message(view, message, data);
  }
  GVariant* request = webkit_user_message_get_parameters(message);
  if (view != shell.main_view || !is_under(webkit_web_view_get_uri(view), page_origin()) ||
      !request || !g_variant_is_of_type(request, G_VARIANT_TYPE_STRING)) {
    reply_with_json(message, rejected_reply("the host is not available"));
    return TRUE;
  }
  BridgeAction action = answer_bridge_message(shell.bridge, g_variant_get_string(request, nullptr));
  if (action.reply) {
    reply_with_json(message, *action.reply);
  } else {
    open_folder_dialog(shell, action, message);
  }
  return TRUE;
}

// --- downloads -----------------------------------------------------------------------------

gboolean on_decide_destination(WebKitDownload* download, gchar* suggested_name, gpointer data) {
  auto& shell = *static_cast<WindowShell*>(data);
  const char* downloads = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  const char* folder = downloads ? downloads : g_get_home_dir();
  // Tests collect downloads in a folder of their own instead of answering the save dialog.
  if (const auto& test_folder = test_seams().save_folder) {
    char* path = g_build_filename(test_folder->c_str(), suggested_name, nullptr);
    char* uri = g_filename_to_uri(path, nullptr, nullptr);
    webkit_download_set_allow_overwrite(download, TRUE);
    webkit_download_set_destination(download, uri);
    g_free(uri);
    g_free(path);
    return TRUE;
  }
  const std::string title(messages::kSaveDialogTitle), accept(messages::kSaveDialogAccept),
      cancel(messages::kDialogCancel);
  GtkFileChooserNative* chooser =
      gtk_file_chooser_native_new(title.c_str(), shell.main_window, GTK_FILE_CHOOSER_ACTION_SAVE,
                                  accept.c_str(), cancel.c_str());
  GtkFileChooser* file_chooser = GTK_FILE_CHOOSER(chooser);
  gtk_file_chooser_set_do_overwrite_confirmation(file_chooser, TRUE);
  gtk_file_chooser_set_current_folder(file_chooser, folder);
  gtk_file_chooser_set_current_name(file_chooser, suggested_name);
  report_file_chooser_soon("save");
  if (gtk_native_dialog_run(GTK_NATIVE_DIALOG(chooser)) == GTK_RESPONSE_ACCEPT) {
    char* uri = gtk_file_chooser_get_uri(file_chooser);
    // The chooser already asked before replacing an existing file.
    webkit_download_set_allow_overwrite(download, TRUE);
    webkit_download_set_destination(download, uri);
    g_free(uri);
  } else {
    webkit_download_cancel(download);
  }
  g_object_unref(chooser);
  return TRUE;
}

void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer data) {
  g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), data);
}

// --- windows -------------------------------------------------------------------------------

// Closing goes through the page first (webkit_web_view_try_close), so its leave warning can
// keep unsaved edits; the view's "close" signal then destroys the window.
gboolean on_window_delete(GtkWidget*, GdkEvent*, gpointer data) {
  auto* view = static_cast<WebKitWebView*>(data);
  if (g_object_get_data(G_OBJECT(view), "tolami-page-gone")) return FALSE;
  // A hung page would never answer; the window must still close.
  if (!webkit_web_view_get_is_web_process_responsive(view)) return FALSE;
  webkit_web_view_try_close(view);
  return TRUE;
}

void on_view_close(WebKitWebView* view, gpointer) {
  if (GtkWidget* window = gtk_widget_get_toplevel(GTK_WIDGET(view)); GTK_IS_WINDOW(window)) {
    gtk_widget_destroy(window);
  }
}

// A page whose process died can no longer answer try_close; let the window close directly.
void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason, gpointer) {
  g_object_set_data(G_OBJECT(view), "tolami-page-gone", GINT_TO_POINTER(1));
}

// --- the main page's watchdog ----------------------------------------------------------------
// A pupil's code can hang the page (the preview runs on its thread) or its process can die;
// the policy is watchdog.h's. A page whose process ended is loaded again with "?recovered",
// which tells it to open the project again with its drafts. The folder grants live here, in
// the host, and survive the new page process.

constexpr guint kProbeEverySeconds = 1;

void on_probe_answered(GObject* view, GAsyncResult* result, gpointer data) {
  auto& shell = *static_cast<WindowShell*>(data);
  GError* error = nullptr;
  if (JSCValue* value =
          webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error)) {
    g_object_unref(value);
  }
  g_clear_error(&error);
  // Also the failed answer of a page that was replaced: the next tick then asks the new page,
  // so a hang of the new one is seen at most one tick later.
  watchdog_answered(shell.watchdog);
}

gboolean on_probe_tick(gpointer data) {
  auto& shell = *static_cast<WindowShell*>(data);
  WebKitWebView* view = shell.main_view;
  if (!view || g_object_get_data(G_OBJECT(view), "tolami-page-gone")) return G_SOURCE_CONTINUE;
  switch (watchdog_tick(shell.watchdog, WatchdogClock::now(), shell.dialogs.open > 0)) {
    case WatchdogStep::kAsk:
      webkit_web_view_evaluate_javascript(view, "0", -1, nullptr, nullptr, nullptr,
                                          on_probe_answered, &shell);
      break;
    case WatchdogStep::kEndPage:
      webkit_web_view_terminate_web_process(view);
      break;
    case WatchdogStep::kWait:
      break;
  }
  return G_SOURCE_CONTINUE;
}

void on_main_page_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason,
                             gpointer data) {
  auto& shell = *static_cast<WindowShell*>(data);
  if (view != shell.main_view) return;
  if (!watchdog_may_recover(shell.watchdog, WatchdogClock::now())) return;
  g_object_set_data(G_OBJECT(view), "tolami-page-gone", nullptr);
  webkit_web_view_load_uri(view, (start_uri(*shell.context) + "?recovered=1").c_str());
}

void watch_main_page(WindowShell& shell, WebKitWebView* view) {
  // After the lifecycle handler, which marks the page as gone until the reload.
  g_signal_connect(view, "web-process-terminated", G_CALLBACK(on_main_page_terminated), &shell);
  shell.probe_timer = g_timeout_add_seconds(kProbeEverySeconds, on_probe_tick, &shell);
}

void connect_view_lifecycle(GtkWindow* window, WebKitWebView* view) {
  g_signal_connect(window, "delete-event", G_CALLBACK(on_window_delete), view);
  g_signal_connect(view, "close", G_CALLBACK(on_view_close), nullptr);
  g_signal_connect(view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), nullptr);
}

GtkWidget* on_create_view(WebKitWebView* view, WebKitNavigationAction* action, gpointer data);

void on_related_ready(WebKitWebView* view, gpointer) {
  GtkWidget* window = gtk_widget_get_toplevel(GTK_WIDGET(view));
  gtk_widget_show_all(window);
  gtk_window_present(GTK_WINDOW(window));
}

// What a window other than the main one may show: the preview (its own origin, or a blank or
// blob page a previewed script made there). The app page appears in the main window alone:
// a second app page would share the app's origin, and so its bridge, with whatever opened it.
bool is_preview_window_uri(const char* uri) {
  if (!uri || !*uri) return true;
  const std::string_view text(uri);
  return text == "about:blank" || text == "about:srcdoc" ||
         text.starts_with(contract::kPreviewOriginPrefix) ||
         text.starts_with("blob:" + std::string(contract::kPreviewOriginPrefix));
}

bool is_web_uri(std::string_view uri) {
  return uri.starts_with("http:") || uri.starts_with("https:");
}

// Every document a view is about to show: an app page only as the main view's top document,
// nothing else at all in the main view's top; anything but the app in a frame or another
// window. So no frame of the preview, no window it opens and no link it follows gets an app
// page beside or above it, where the app's origin would give it the bridge.
gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer data) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  auto& shell = *static_cast<WindowShell*>(data);
  auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
  WebKitURIRequest* request = webkit_response_policy_decision_get_request(response);
  const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
  const bool app_page = is_under(uri, page_origin());
  const bool top_of_main = view == shell.main_view &&
                           webkit_response_policy_decision_is_main_frame_main_resource(response);
  if (app_page != top_of_main) {
    g_log(kLogDomain, G_LOG_LEVEL_DEBUG, "refused to show %s", uri ? uri : "(none)");
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  return FALSE;
}

// window.open: the preview's pages get a preview window of their own (it shares the opener's
// process, but not the app's origin, and no bridge is defined in it); web addresses go to the
// system browser; anything else opens nothing.
GtkWidget* on_create_view(WebKitWebView* view, WebKitNavigationAction* action, gpointer data) {
  auto& shell = *static_cast<WindowShell*>(data);
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
  if (uri && is_web_uri(uri)) {
    gtk_show_uri_on_window(shell.main_window, uri, GDK_CURRENT_TIME, nullptr);
    return nullptr;
  }
  if (!is_preview_window_uri(uri)) {
    g_log(kLogDomain, G_LOG_LEVEL_DEBUG, "refused a window for %s", uri ? uri : "(none)");
    return nullptr;
  }
  auto* related = WEBKIT_WEB_VIEW(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", view, "settings", shell.settings,
                   "user-content-manager", shell.content_manager, "is-controlled-by-automation",
                   webkit_web_view_is_controlled_by_automation(view), nullptr));
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_application(GTK_WINDOW(window), shell.app);
  gtk_window_set_title(GTK_WINDOW(window), shell.context->window.title.c_str());
  gtk_window_set_default_size(GTK_WINDOW(window), shell.context->window.width,
                              shell.context->window.height);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(related));
  connect_view_lifecycle(GTK_WINDOW(window), related);
  if (shell.own_dialogs) show_own_script_dialogs(shell.dialogs, related);
  g_signal_connect(related, "decide-policy", G_CALLBACK(on_decide_policy), data);
  g_signal_connect(related, "create", G_CALLBACK(on_create_view), data);
  g_signal_connect(related, "ready-to-show", G_CALLBACK(on_related_ready), nullptr);
  return GTK_WIDGET(related);
}

void on_main_window_destroyed(GtkWidget*, gpointer data) {
  auto& shell = *static_cast<WindowShell*>(data);
  if (shell.probe_timer) g_source_remove(shell.probe_timer);
  shell.probe_timer = 0;
  shell.main_window = nullptr;
  shell.main_view = nullptr;
  // Closing the main window ends the application, preview windows included.
  g_application_quit(G_APPLICATION(shell.app));
}

void create_main_window(WindowShell& shell) {
  const WindowConfig& config = shell.context->window;
  // Every window's icon, from the icon theme the package installs it into; a build run from
  // its own folder finds none and its windows simply have no icon.
  gtk_window_set_default_icon_name(shell.context->identity.app_id.c_str());
  GtkWidget* window = gtk_application_window_new(shell.app);
  gtk_widget_set_name(window, config.label.c_str());
  gtk_window_set_role(GTK_WINDOW(window), config.label.c_str());
  gtk_window_set_title(GTK_WINDOW(window), config.title.c_str());
  gtk_window_set_default_size(GTK_WINDOW(window), config.width, config.height);

  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", shell.web_context,
                                            "settings", shell.settings, "user-content-manager",
                                            shell.content_manager, "is-controlled-by-automation",
                                            test_seams().automation, nullptr));
  // The minimum is the view's, so it holds for the page area whatever the frame adds.
  gtk_widget_set_size_request(GTK_WIDGET(view), config.min_width, config.min_height);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  connect_view_lifecycle(GTK_WINDOW(window), view);
  if (shell.own_dialogs) show_own_script_dialogs(shell.dialogs, view);
  watch_main_page(shell, view);
  g_signal_connect(view, "user-message-received", G_CALLBACK(on_user_message), &shell);
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), &shell);
  g_signal_connect(view, "create", G_CALLBACK(on_create_view), &shell);
  g_signal_connect(window, "destroy", G_CALLBACK(on_main_window_destroyed), &shell);

  shell.main_window = GTK_WINDOW(window);
  shell.main_view = view;
  g_log(kLogDomain, G_LOG_LEVEL_DEBUG, "the main window loads its start page");
  webkit_web_view_load_uri(view, start_uri(*shell.context).c_str());
  gtk_widget_show_all(window);
}

// --- WebDriver (test builds) ---------------------------------------------------------------

#ifdef TOLAMI_TEST_BUILD
WebKitWebView* on_automation_create_view(WebKitAutomationSession*, gpointer data) {
  auto& shell = *static_cast<WindowShell*>(data);
  if (!shell.main_window) create_main_window(shell);
  return shell.main_view;
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  auto& shell = *static_cast<WindowShell*>(data);
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, shell.context->identity.package_name.c_str());
  unsigned major = 0, minor = 0, micro = 0;
  std::sscanf(shell.context->identity.version.c_str(), "%u.%u.%u", &major, &minor, &micro);
  webkit_application_info_set_version(info, major, minor, micro);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_create_view), data);
}

// WebKitWebDriver starts the app with its inspector variable set; a plain launch of a test
// build (a second instance, a person trying it) gets an ordinary window.
void allow_automation(WindowShell& shell) {
  webkit_web_context_set_automation_allowed(shell.web_context, test_seams().automation);
  g_signal_connect(shell.web_context, "automation-started", G_CALLBACK(on_automation_started),
                   &shell);
}
#else
void allow_automation(WindowShell&) {}
#endif

// --- the application -----------------------------------------------------------------------

// The folder of the web extension: beside the executable as the build and the package lay it
// out (the same relative place in the build tree, the installed system and an unpacked
// package).
std::string web_extensions_dir() {
  char* executable = g_file_read_link("/proc/self/exe", nullptr);
  std::string dir;
  if (executable) {
    char* bin = g_path_get_dirname(executable);
    char* joined = g_build_filename(bin, TOLAMI_WEB_EXTENSION_RELATIVE_DIR, nullptr);
    char* canonical = g_canonicalize_filename(joined, nullptr);
    dir = canonical;
    g_free(canonical);
    g_free(joined);
    g_free(bin);
    g_free(executable);
  }
  return dir;
}

void set_up_web_context(WindowShell& shell) {
  const std::string& app_id = shell.context->identity.app_id;
  char* data_dir = g_build_filename(g_get_user_data_dir(), app_id.c_str(), nullptr);
  char* cache_dir = g_build_filename(g_get_user_cache_dir(), app_id.c_str(), nullptr);
  // IndexedDB lives here and survives restarts: the tolami://app origin never changes.
  WebKitWebsiteDataManager* data_manager = webkit_website_data_manager_new(
      "base-data-directory", data_dir, "base-cache-directory", cache_dir, nullptr);
  g_free(data_dir);
  g_free(cache_dir);
  shell.web_context = webkit_web_context_new_with_website_data_manager(data_manager);
  g_object_unref(data_manager);

  webkit_web_context_register_uri_scheme(shell.web_context, kScheme, answer_app_scheme_request,
                                         &shell, nullptr);
  const std::string extensions = web_extensions_dir();
  if (!extensions.empty()) {
    g_log(kLogDomain, G_LOG_LEVEL_DEBUG, "web extensions from %s", extensions.c_str());
    webkit_web_context_set_web_extensions_directory(shell.web_context, extensions.c_str());
    webkit_web_context_set_web_extensions_initialization_user_data(
        shell.web_context, g_variant_new_string(page_origin().c_str()));
  }
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(shell.web_context);
  webkit_security_manager_register_uri_scheme_as_secure(security, kScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kScheme);
  g_signal_connect(shell.web_context, "download-started", G_CALLBACK(on_download_started), &shell);

  // The bridge is the web extension's (host_bridge.h), defined in the app page alone: no
  // script message handler is registered, as one would be visible to every frame.
  shell.content_manager = webkit_user_content_manager_new();
  // A WebDriver session ends with the page process it drives, so tests of the page's own
  // recovery watch the new page through a script of theirs that every page load runs.
  if (const auto& path = test_seams().page_script) {
    gchar* source = nullptr;
    if (g_file_get_contents(path->c_str(), &source, nullptr, nullptr)) {
      WebKitUserScript* test_script =
          webkit_user_script_new(source, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                 WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_END, nullptr, nullptr);
      webkit_user_content_manager_add_script(shell.content_manager, test_script);
      webkit_user_script_unref(test_script);
      g_free(source);
    }
  }

  shell.settings = webkit_settings_new();
  webkit_settings_set_javascript_can_access_clipboard(shell.settings, TRUE);
#if defined(TOLAMI_TEST_BUILD) || defined(TOLAMI_DEV_SERVER_ORIGIN)
  webkit_settings_set_enable_developer_extras(shell.settings, TRUE);
#endif
  if (test_seams().hang) shell.watchdog.times.hang = *test_seams().hang;
  // Tests of the host's dialogs read each one from the report and answer it with real keys.
  shell.own_dialogs = !test_seams().automation || test_seams().dialog_report.has_value();
  allow_automation(shell);
}

void on_startup(GApplication*, gpointer data) {
  set_up_web_context(*static_cast<WindowShell*>(data));
}

// A second launch activates the first process, which only brings its window forward.
void on_activate(GApplication*, gpointer data) {
  auto& shell = *static_cast<WindowShell*>(data);
  if (!shell.main_window) create_main_window(shell);
  gtk_window_present(shell.main_window);
}

}  // namespace

void WindowShellDeleter::operator()(WindowShell* shell) const {
  if (shell->settings) g_object_unref(shell->settings);
  if (shell->content_manager) g_object_unref(shell->content_manager);
  if (shell->web_context) g_object_unref(shell->web_context);
  g_object_unref(shell->app);
  delete shell;
}

WindowShellPtr create_window_shell(std::string_view app_id) {
  WindowShellPtr shell(new WindowShell);
  shell->app = gtk_application_new(std::string(app_id).c_str(), G_APPLICATION_DEFAULT_FLAGS);
  if (!shell->app) {
    std::fprintf(stderr, "fatal: cannot create the application %.*s\n",
                 static_cast<int>(app_id.size()), app_id.data());
    std::abort();
  }
  g_signal_connect(shell->app, "startup", G_CALLBACK(on_startup), shell.get());
  g_signal_connect(shell->app, "activate", G_CALLBACK(on_activate), shell.get());
  return shell;
}

void add_folder_dialog(WindowShell& shell) { shell.bridge.folder_dialog = true; }

void manage_server_store(WindowShell& shell, ServerStore& store) {
  if (shell.bridge.store) {
    std::fprintf(stderr, "fatal: a ServerStore is already registered\n");
    std::abort();
  }
  shell.bridge.store = &store;
}

void set_command_handler(WindowShell& shell, CommandHandler handler) {
  shell.bridge.handler = std::move(handler);
}

int run_window_shell(WindowShell& shell, const AppContext& context) {
  shell.context = &context;
  g_set_application_name(context.identity.product_name.c_str());
  g_set_prgname(context.identity.package_name.c_str());
  return g_application_run(G_APPLICATION(shell.app), 0, nullptr);
}

}  // namespace tolami
