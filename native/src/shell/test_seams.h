// What the end-to-end tests ask of a test build through its environment, read once, in one
// place. A release build reads nothing: every seam is empty there, and the code behind it
// never runs.
#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace tolami {

struct TestSeams {
  // Started by WebKitWebDriver (WEBKIT_INSPECTOR_SERVER is set): the window may be driven.
  bool automation = false;
  // TOLAMI_TEST_PICK_FOLDER: the folder dialog answers this path at once (empty: cancels),
  // or after TOLAMI_TEST_PICK_DELAY_MS, as a pupil's choice takes time.
  std::optional<std::string> pick_folder;
  std::chrono::milliseconds pick_delay{0};
  // TOLAMI_TEST_SAVE_FOLDER: downloads are saved here without the save dialog.
  std::optional<std::string> save_folder;
  // TOLAMI_TEST_BREAK_CONTEXT: building the application context fails.
  bool break_context = false;
  // TOLAMI_TEST_PAGE_SCRIPT: a script file that every load of the main page runs.
  std::optional<std::string> page_script;
  // TOLAMI_TEST_DIALOG_REPORT: a file to which every dialog shown is appended.
  std::optional<std::string> dialog_report;
  // TOLAMI_TEST_HANG_MS: how long the watchdog lets a question go unanswered.
  std::optional<std::chrono::milliseconds> hang;
};

#ifdef TOLAMI_TEST_BUILD
const TestSeams& test_seams();
#else
inline const TestSeams& test_seams() {
  static const TestSeams none;
  return none;
}
#endif

}  // namespace tolami
