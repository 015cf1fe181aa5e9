#include "app_scheme.h"

#include <gio/gunixinputstream.h>
#include <malloc.h>
#include <sys/socket.h>

#include <cerrno>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

#include "bridge_contract.h"
#include "bridge_protocol.h"
#include "content_types.h"
#include "messages.h"
#include "page_assets.h"
#include "posix_files.h"
#include "project_bundle.h"
#include "project_files.h"
#include "virtual_files.h"
#include "window_shell_state.h"

namespace tolami {

namespace {

// --- page files under tolami://app/ -------------------------------------------------------

// How an answer may be shown: the app's own files never inside a frame (a previewed page
// that framed the app page would sit beside a document of the app's origin); the preview's
// files anywhere.
enum class Framing { kNever, kAllowed };

// Answers a scheme request with `stream` (`length` bytes, -1 when not known), taking over
// `headers`. The Content-Type goes into the headers too, so that fetch() in the page sees it.
void respond(WebKitURISchemeRequest* request, GInputStream* stream, gint64 length, int status,
             const char* content_type, SoupMessageHeaders* headers) {
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, length);
  webkit_uri_scheme_response_set_status(response, status, soup_status_get_phrase(status));
  webkit_uri_scheme_response_set_content_type(response, content_type);
  soup_message_headers_replace(headers, "Content-Type", content_type);
#ifdef TOLAMI_DEV_SERVER_ORIGIN
  // The page comes from the dev server's origin there and reads answers (an import's, the
  // project's stream) across origins.
  soup_message_headers_append(headers, "Access-Control-Allow-Origin", TOLAMI_DEV_SERVER_ORIGIN);
#endif
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes ownership
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
}

// Finishes a scheme request with a whole body; `no_cache` adds the headers the virtual server
// sends.
void finish_request(WebKitURISchemeRequest* request, int status, std::string_view content_type,
                    std::string body, bool no_cache = false, Framing framing = Framing::kNever) {
  auto* owned = new std::string(std::move(body));
  GBytes* bytes = g_bytes_new_with_free_func(
      owned->data(), owned->size(), [](gpointer data) { delete static_cast<std::string*>(data); },
      owned);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  if (no_cache) {
    soup_message_headers_append(headers, "Cache-Control", "no-cache, no-store, must-revalidate");
    soup_message_headers_append(headers, "Pragma", "no-cache");
    soup_message_headers_append(headers, "Expires", "0");
  }
  if (framing == Framing::kNever) {
    soup_message_headers_append(headers, "Content-Security-Policy", "frame-ancestors 'none'");
    soup_message_headers_append(headers, "X-Frame-Options", "DENY");
  }
  respond(request, stream, static_cast<gint64>(g_bytes_get_size(bytes)), status,
          std::string(content_type).c_str(), headers);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

void finish_not_found(WebKitURISchemeRequest* request) {
  finish_request(request, 404, "text/plain", "404 Not Found");
}

// --- the preview's virtual server ----------------------------------------------------------
// Each project's preview runs under an origin of its own, tolami://preview-<hash of its folder>
// (preview_origin_for), so that a previewed page reaches neither the app page's document nor
// its storage nor its bridge, nor another project's preview. WebKit refuses
// service workers on this scheme, so the host answers the preview's requests in the
// worker's place: the same path rules, the same question to the page that holds the
// project files (always the main window's, also for a preview window) and the same answers.

// The page installs this answering function at start-up inside the host (virtual-server.js);
// its name is the contract's (pageGlobals.answerVirtualFile).
const std::string kAskPageScript =
    "return await window." + std::string(contract::kAnswerVirtualFileGlobal) + "(filePath);";

void finish_virtual_request(WebKitURISchemeRequest* request, VirtualResponse response) {
  finish_request(request, response.status, response.content_type, std::move(response.body),
                 response.no_cache, Framing::kAllowed);
}

// A property of the page's answer as UTF-8 text, all of it (a NUL character included);
// nullopt when it is not a string.
std::optional<std::string> string_property(JSCValue* object, const char* name) {
  JSCValue* value = jsc_value_object_get_property(object, name);
  std::optional<std::string> text;
  if (jsc_value_is_string(value)) {
    GBytes* utf8 = jsc_value_to_string_as_bytes(value);
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(utf8, &size));
    text = std::string(data ? data : "", size);
    g_bytes_unref(utf8);
  }
  g_object_unref(value);
  return text;
}

int int_property(JSCValue* object, const char* name) {
  JSCValue* value = jsc_value_object_get_property(object, name);
  const int number = jsc_value_is_number(value) ? jsc_value_to_int32(value) : 0;
  g_object_unref(value);
  return number;
}

struct PendingVirtualRequest {
  WebKitURISchemeRequest* request;  // owned reference
  std::string file_path;
  ~PendingVirtualRequest() { g_object_unref(request); }
};

// The page answers {status: 200, text | base64} or {status, error}.
void on_page_answered(GObject* view, GAsyncResult* result, gpointer data) {
  std::unique_ptr<PendingVirtualRequest> pending(static_cast<PendingVirtualRequest*>(data));
  GError* error = nullptr;
  JSCValue* answer =
      webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
  if (!answer || !jsc_value_is_object(answer)) {
    // No page able to answer (not started yet, or gone): the worker's answer when it finds
    // no window to ask.
    g_clear_error(&error);
    if (answer) g_object_unref(answer);
    finish_virtual_request(pending->request, virtual_no_client());
    return;
  }
  const int status = int_property(answer, "status");
  if (status == 200) {
    std::string body;
    if (auto base64 = string_property(answer, "base64")) {
      gsize length = 0;
      guchar* decoded = g_base64_decode(base64->c_str(), &length);
      body.assign(reinterpret_cast<const char*>(decoded), length);
      g_free(decoded);
    } else {
      body = string_property(answer, "text").value_or("");
    }
    finish_virtual_request(pending->request,
                           virtual_file_found(pending->file_path, std::move(body)));
  } else {
    finish_virtual_request(pending->request,
                           virtual_file_refused(pending->file_path, status,
                                                string_property(answer, "error").value_or("")));
  }
  g_object_unref(answer);
}

// Answers a request under /virtual-server/ (the in-window preview) from the main window's
// page, finishing it once the page has answered. There is no time limit, as with the worker.
void answer_virtual_server_request(WindowShell& shell, WebKitURISchemeRequest* request) {
  const char* raw = webkit_uri_scheme_request_get_path(request);
  auto file_path = virtual_file_path(raw ? raw : "");
  if (!file_path) {
    // The worker's decodeURIComponent throws here and the request fails as a network error.
    GError* error = g_error_new(G_URI_ERROR, G_URI_ERROR_BAD_PATH, "malformed escape in %s", raw);
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  if (!shell.main_view) {
    finish_virtual_request(request, virtual_no_client());
    return;
  }
  GVariantBuilder arguments;
  g_variant_builder_init(&arguments, G_VARIANT_TYPE_VARDICT);
  g_variant_builder_add(&arguments, "{sv}", "filePath", g_variant_new_string(file_path->c_str()));
  auto* pending = new PendingVirtualRequest{
      static_cast<WebKitURISchemeRequest*>(g_object_ref(request)), std::move(*file_path)};
  webkit_web_view_call_async_javascript_function(shell.main_view, kAskPageScript.c_str(), -1,
                                                 g_variant_builder_end(&arguments), nullptr,
                                                 nullptr, nullptr, on_page_answered, pending);
}

// --- the project bundle ----------------------------------------------------------------------
// The page's loader fetches the bundle address the bridge handed out (bridge_protocol.h).
// A thread walks and reads the folder and writes the bundle into one end of a socket pair;
// WebKit reads the other end as the response body, so the page decodes files while later
// ones are still being read, and the host holds one file at a time.

// Larger than the default, so that the reading thread rarely waits for WebKit's reads.
constexpr int kBundleSocketBuffer = 4 << 20;

bool send_all(int fd, std::string_view piece) {
  while (!piece.empty()) {
    const ssize_t sent = ::send(fd, piece.data(), piece.size(), kNoSignal);
    if (sent < 0) {
      if (errno == EINTR) continue;
      return false;  // the page went away (the stream was closed)
    }
    piece.remove_prefix(static_cast<std::size_t>(sent));
  }
  return true;
}

void answer_bundle_request(WindowShell& shell, WebKitURISchemeRequest* request,
                           std::string_view path) {
  // Only the main page's own loader gets project bytes: the address is secret and used once,
  // and a request from any other view (a preview window) uses it up without an answer.
  std::optional<std::string> folder = take_bundle_ticket(shell.bridge, path);
  if (!folder || webkit_uri_scheme_request_get_web_view(request) != shell.main_view) {
    finish_request(request, 403, "text/plain", "403 Forbidden");
    return;
  }
  int ends[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
    finish_request(request, 500, "text/plain", describe_os_error(errno));
    return;
  }
  UniqueFd writer(ends[1]);
  ::setsockopt(writer.get(), SOL_SOCKET, SO_SNDBUF, &kBundleSocketBuffer,
               sizeof kBundleSocketBuffer);
  GInputStream* stream = g_unix_input_stream_new(ends[0], TRUE);
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Cache-Control", "no-store");
  respond(request, stream, -1, SOUP_STATUS_OK, "application/octet-stream", headers);
  g_object_unref(stream);

  std::thread([writer = std::move(writer), folder = std::move(*folder)]() mutable {
    write_project_bundle(
        folder, [&writer](std::string_view piece) { return send_all(writer.get(), piece); });
    writer.close();
    // Each file's bytes were a fresh allocation; hand the freed memory back to the system
    // rather than keep it for allocations that will not come.
    ::malloc_trim(0);
  }).detach();
}

// --- a file the pupil brings in ------------------------------------------------------------
// The page POSTs the file's bytes to the import address the bridge handed out (bridge_protocol.h)
// for one file of a chosen folder; the body is written with import_project_file. The bytes so
// cross as a request body rather than as text in a bridge message (bench/window/import.sh
// measures both). The answer is empty, or the Korean refusal as plain text.

// The body, read whole (no body at all is an empty file), or the refusal: the import limit's
// text once it is passed (reading stops there), or that of a body that cannot be read.
std::expected<std::string, std::string_view> read_import_body(WebKitURISchemeRequest* request) {
  GInputStream* body = webkit_uri_scheme_request_get_http_body(request);
  if (!body) return std::string();
  // Read straight into the string, a large piece at a time: each read of the stream costs
  // far more than its bytes.
  constexpr std::size_t kPiece = 1 << 20;
  std::expected<std::string, std::string_view> read;
  std::size_t filled = 0;
  for (;;) {
    read->resize(filled + kPiece);
    GError* error = nullptr;
    const gssize got = g_input_stream_read(body, read->data() + filled, kPiece, nullptr, &error);
    if (got < 0) {
      g_error_free(error);
      read = std::unexpected(messages::kImportRefused);
      break;
    }
    if (got == 0) {
      read->resize(filled);
      break;
    }
    filled += static_cast<std::size_t>(got);
    if (filled > contract::kImportFileBytes) {
      read = std::unexpected(messages::kFileTooLarge);
      break;
    }
  }
  g_object_unref(body);
  return read;
}

void answer_import_request(WindowShell& shell, WebKitURISchemeRequest* request,
                           std::string_view path) {
  // As for the bundle: the address is secret and used once, and only the main page gets it.
  std::optional<ProjectFileTarget> target = take_import_ticket(shell.bridge, path);
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  if (!target || webkit_uri_scheme_request_get_web_view(request) != shell.main_view || !method ||
      std::string_view(method) != "POST") {
    finish_request(request, 403, "text/plain; charset=utf-8",
                   std::string(messages::kImportRefused));
    return;
  }
  auto bytes = read_import_body(request);
  if (!bytes) {
    finish_request(request, 422, "text/plain; charset=utf-8", std::string(bytes.error()));
    return;
  }
  // The write (a temporary file, its sync to the disk, a rename) runs on a thread of its own,
  // so that the window stays responsive meanwhile; the request is finished on the main thread.
  struct Write {
    WebKitURISchemeRequest* request;  // owned reference
    ProjectFileTarget target;
    std::string bytes;
    Status written;
  };
  auto* write = new Write{static_cast<WebKitURISchemeRequest*>(g_object_ref(request)),
                          std::move(*target),
                          std::move(*bytes),
                          {}};
  std::thread([write] {
    write->written =
        import_project_file(write->target.folder, write->target.file_path, write->bytes);
    write->bytes = std::string();
    g_idle_add(
        [](gpointer data) {
          std::unique_ptr<Write> done(static_cast<Write*>(data));
          if (done->written) {
            finish_request(done->request, 200, "text/plain; charset=utf-8", "");
          } else {
            finish_request(done->request, 422, "text/plain; charset=utf-8",
                           std::move(done->written.error()));
          }
          g_object_unref(done->request);
          return G_SOURCE_REMOVE;
        },
        write);
  }).detach();
}

}  // namespace

// The web extension (native/src/web_extension) reads the folder in the page's own process; it
// asks here for the folder behind a bundle address, which only the main view's page gets,
// once, as the scheme's answer above would.
gboolean answer_user_message(WebKitWebView* view, WebKitUserMessage* message, gpointer data) {
  auto& shell = *static_cast<WindowShell*>(data);
  if (std::string_view(webkit_user_message_get_name(message)) != kBundleFolderMessage) return FALSE;
  GVariant* asked = webkit_user_message_get_parameters(message);
  std::optional<std::string> folder;
  if (view == shell.main_view && asked && g_variant_is_of_type(asked, G_VARIANT_TYPE_STRING))
    folder = take_bundle_ticket(shell.bridge, g_variant_get_string(asked, nullptr));
  GVariant* answer = folder ? g_variant_new_bytestring(folder->c_str())
                            : g_variant_new_string(std::string(messages::kBundleRefused).c_str());
  const std::string name(kBundleFolderMessage);
  webkit_user_message_send_reply(message, webkit_user_message_new(name.c_str(), answer));
  return TRUE;
}

// The origin of a request's address ("tolami://" and its host), and whether it is the app's or
// a preview's.
enum class SchemeHost { kApp, kPreview, kOther };

struct RequestOrigin {
  SchemeHost host = SchemeHost::kOther;
  std::string origin;
};

RequestOrigin request_origin(WebKitURISchemeRequest* request) {
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  const std::string_view text = uri ? uri : "";
  constexpr std::string_view kScheme = "tolami://";
  if (!text.starts_with(kScheme)) return {};
  const std::size_t slash = text.find('/', kScheme.size());
  if (slash == std::string_view::npos) return {};
  RequestOrigin found{SchemeHost::kOther, std::string(text.substr(0, slash))};
  if (found.origin == contract::kAppOrigin) found.host = SchemeHost::kApp;
  if (found.origin.starts_with(contract::kPreviewOriginPrefix)) found.host = SchemeHost::kPreview;
  return found;
}

void answer_app_scheme_request(WebKitURISchemeRequest* request, gpointer data) {
  auto& shell = *static_cast<WindowShell*>(data);
  const char* raw_path = webkit_uri_scheme_request_get_path(request);
  const RequestOrigin origin = request_origin(request);
  const SchemeHost host = origin.host;
  // A preview's origin serves the virtual server and nothing else, and only the open project's
  // (a preview window of a project opened before gets what a window without a page gets); the
  // app's origin never serves it, so no previewed page runs under the app's origin.
  // Routed before decoding: the virtual server decodes by its own rules.
  if (host == SchemeHost::kPreview) {
    const auto& open = shell.bridge.grants.open_project;
    if (!raw_path || !is_virtual_server_path(raw_path)) {
      finish_not_found(request);
    } else if (!open || preview_origin_for(*open) != origin.origin) {
      finish_virtual_request(request, virtual_no_client());
    } else {
      answer_virtual_server_request(shell, request);
    }
    return;
  }
  if (host != SchemeHost::kApp) {
    finish_not_found(request);
    return;
  }
  if (raw_path && std::string_view(raw_path).starts_with(contract::kBundleTicketAddressPrefix)) {
    answer_bundle_request(shell, request, raw_path);
    return;
  }
  if (raw_path && std::string_view(raw_path).starts_with(contract::kImportTicketAddressPrefix)) {
    answer_import_request(shell, request, raw_path);
    return;
  }
  if (raw_path && is_virtual_server_path(raw_path)) {
    finish_not_found(request);
    return;
  }
  char* decoded = g_uri_unescape_string(raw_path ? raw_path : "/", nullptr);
  if (!decoded) {
    finish_not_found(request);
    return;
  }
  std::string path = decoded;
  g_free(decoded);
  if (path == "/") path = shell.context->window.start_page;
  auto file = read_page_file(path);
  if (!file) {
    finish_not_found(request);
    return;
  }
  finish_request(request, 200, page_file_type(path), std::move(*file));
}

}  // namespace tolami
