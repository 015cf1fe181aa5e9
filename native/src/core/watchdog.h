// The window's watchdog over its page, as a policy over times alone: the shell asks the page
// a trivial question every tick, ends a page that leaves one unanswered for too long (a
// pupil's code that the loop guard cannot see), and loads a page whose process ended again,
// unless that has happened too often of late (then the page itself cannot start).
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <vector>

namespace tolami {

using WatchdogClock = std::chrono::steady_clock;

struct WatchdogTimes {
  std::chrono::milliseconds hang{5000};  // a question unanswered this long: the page hangs
  std::chrono::milliseconds recovery_window{60000};
  std::size_t max_recoveries = 5;  // within recovery_window; more is not tried
};

struct Watchdog {
  WatchdogTimes times;
  std::optional<WatchdogClock::time_point> asked_at;  // the question still unanswered
  std::vector<WatchdogClock::time_point> recoveries;
};

enum class WatchdogStep { kWait, kAsk, kEndPage };

// One tick. While a dialog of the page is open the page waits for the pupil, not for its own
// code: the unanswered question's time starts again once the dialog is gone.
WatchdogStep watchdog_tick(Watchdog& watchdog, WatchdogClock::time_point now, bool dialog_open);

// The page answered (or the page that was asked is gone): the next tick asks again.
void watchdog_answered(Watchdog& watchdog);

// The page's process ended: whether to load the page again, noting the recovery if so.
bool watchdog_may_recover(Watchdog& watchdog, WatchdogClock::time_point now);

}  // namespace tolami
