// Entry point and start-up of the desktop host.
#include <glib.h>
#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <expected>
#include <string>

#include "commands.h"
#include "log_domain.h"
#include "messages.h"
#include "page_assets.h"
#include "painting_mode.h"
#include "project_server.h"
#include "test_seams.h"
#include "window_shell.h"

namespace tolami {
namespace {

// Building the context (the start page decompressed and checked) runs on a thread of its
// own with a stack of a fixed, known size, so that it behaves the same whatever stack the
// system gives the main thread (a launcher may start the process with a small one).
constexpr std::size_t kContextThreadStack = 8 * 1024 * 1024;
// How a start-up that cannot build its context ends: one line on standard error and this
// status, so that a launcher or a test tells it apart from a crash (a signal) and from an
// ordinary failure (1).
constexpr int kContextFailedStatus = 101;

std::expected<AppContext, std::string> build_app_context() {
  AppContext context{
      .identity =
          {
              .product_name = std::string(messages::kProductName),
              .version = TOLAMI_VERSION,
              .package_name = TOLAMI_PACKAGE_NAME,
              .app_id = TOLAMI_APP_ID,
          },
      .window =
          {
              .label = "main",
              .title = std::string(messages::kProductName),
              .start_page = "/index.html",
              .width = 980,
              .height = 760,
              .min_width = 860,
              .min_height = 640,
          },
  };
  // Lets the end-to-end tests see how a failed start-up ends.
  if (test_seams().break_context) context.window.start_page = "/missing-start-page.html";
  if (auto pages = check_page_files(context.window.start_page); !pages) {
    return std::unexpected(pages.error());
  }
  return context;
}

struct ContextJob {
  std::expected<AppContext, std::string> result = std::unexpected(std::string("not built"));
};

void* build_context_on_thread(void* data) {
  pthread_setname_np(pthread_self(), "app-context");
  static_cast<ContextJob*>(data)->result = build_app_context();
  return nullptr;
}

// The context is built on its own thread (kContextThreadStack) and waited for; the event
// loop then runs on the main thread.
AppContext build_context_or_exit() {
  ContextJob job;
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, kContextThreadStack);
  pthread_t thread;
  const int created = pthread_create(&thread, &attributes, build_context_on_thread, &job);
  pthread_attr_destroy(&attributes);
  if (created != 0) {
    std::fprintf(stderr, "fatal: cannot start the application-context thread: %s\n",
                 std::strerror(created));
    std::abort();
  }
  pthread_join(thread, nullptr);
  if (!job.result) {
    std::fprintf(stderr, "error while building the application context: %s\n",
                 job.result.error().c_str());
    std::exit(kContextFailedStatus);
  }
  return std::move(*job.result);
}

}  // namespace

void run() {
  // The first of the start-up's debug lines, whose times the start-up benchmark reads.
  g_log(kLogDomain, G_LOG_LEVEL_DEBUG, "the host starts");
  choose_painting_mode();
  WindowShellPtr shell = create_window_shell(TOLAMI_APP_ID);
  add_folder_dialog(*shell);
  ServerStore store;
  manage_server_store(*shell, store);
  set_command_handler(*shell, [](std::string_view name, const nlohmann::json& args,
                                 ServerStore& server_store, const FolderGrants& grants) {
    return dispatch_command(name, args, server_store, grants);
  });
  const AppContext context = build_context_or_exit();
  const int status = run_window_shell(*shell, context);
  shell.reset();
  if (status != 0) std::exit(status);
}

}  // namespace tolami

int main() { tolami::run(); }
