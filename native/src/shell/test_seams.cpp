// Compiled into test builds only.
#include "test_seams.h"

#include <cstdlib>

namespace tolami {
namespace {

// A variable that is set but empty gives an empty string, not nullopt; the folder dialog relies on
// this to tell cancelling from no seam.
std::optional<std::string> text_of(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::optional<std::string>(value) : std::nullopt;
}

// Here empty counts as unset, unlike in text_of. "250" gives 250 ms, and text without leading
// digits gives 0 ms.
std::optional<std::chrono::milliseconds> milliseconds_of(const char* name) {
  const char* value = std::getenv(name);
  if (!value || !*value) return std::nullopt;
  return std::chrono::milliseconds(std::strtoull(value, nullptr, 10));
}

TestSeams read_test_seams() {
  TestSeams seams;
  seams.automation = std::getenv("WEBKIT_INSPECTOR_SERVER") != nullptr;
  seams.pick_folder = text_of("TOLAMI_TEST_PICK_FOLDER");
  seams.pick_delay = milliseconds_of("TOLAMI_TEST_PICK_DELAY_MS").value_or(seams.pick_delay);
  seams.save_folder = text_of("TOLAMI_TEST_SAVE_FOLDER");
  seams.break_context = std::getenv("TOLAMI_TEST_BREAK_CONTEXT") != nullptr;
  seams.page_script = text_of("TOLAMI_TEST_PAGE_SCRIPT");
  seams.dialog_report = text_of("TOLAMI_TEST_DIALOG_REPORT");
  seams.hang = milliseconds_of("TOLAMI_TEST_HANG_MS");
  return seams;
}

}  // namespace

// The environment is read on the first call and later changes go unseen. The reference stays valid
// until the process exits.
const TestSeams& test_seams() {
  static const TestSeams seams = read_test_seams();
  return seams;
}

}  // namespace tolami
