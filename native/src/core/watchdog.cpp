/*
 * Decides per tick whether to ask, wait or end the page; asked_at carries the pending question
 * between calls.
 */
#include "watchdog.h"

namespace tolami {

WatchdogStep watchdog_tick(Watchdog& watchdog, WatchdogClock::time_point now, bool dialog_open) {
  if (dialog_open) {
    if (watchdog.asked_at) watchdog.asked_at = now;
    return WatchdogStep::kWait;
  }
  if (!watchdog.asked_at) {
    watchdog.asked_at = now;
    return WatchdogStep::kAsk;
  }
  // asked_at stays set, so later ticks give kEndPage again until an answer or a recovery clears
  // it.
  return now - *watchdog.asked_at > watchdog.times.hang ? WatchdogStep::kEndPage
                                                        : WatchdogStep::kWait;
}

void watchdog_answered(Watchdog& watchdog) { watchdog.asked_at.reset(); }

bool watchdog_may_recover(Watchdog& watchdog, WatchdogClock::time_point now) {
  watchdog.asked_at.reset();
  std::erase_if(watchdog.recoveries, [&](WatchdogClock::time_point at) {
    return now - at > watchdog.times.recovery_window;
  });
  // A refused recovery is not noted, so loading is allowed again once old entries expire.
  if (watchdog.recoveries.size() >= watchdog.times.max_recoveries) return false;
  watchdog.recoveries.push_back(now);
  return true;
}

}  // namespace tolami
