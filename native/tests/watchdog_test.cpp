/*
 * Drives the watchdog with times made up by the tests, so nothing sleeps and each limit is tried
 * to the millisecond. A tick returns wait, ask or end the page, depending on whether a question is
 * unanswered, for how long, and whether a dialog is open. Answers and recoveries change the same
 * Watchdog object between ticks, so the order of calls within a test matters.
 */
#include "watchdog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tolami {
namespace {

using namespace std::chrono_literals;

// The clock's zero point; only differences from it count, and no real clock is read.
const WatchdogClock::time_point kStart{};

Watchdog watchdog_with(const WatchdogTimes& times) {
  Watchdog watchdog;
  watchdog.times = times;
  return watchdog;
}

// One row of a story. Rows share one watchdog, so a row's expected step depends on the rows before
// it.
struct Tick {
  std::chrono::milliseconds at;
  bool dialog_open;
  bool answered_before;  // the page answered since the last tick
  WatchdogStep expected;
};

// Gives failures a readable word instead of a raw enum value.
std::string name(WatchdogStep step) {
  switch (step) {
    case WatchdogStep::kWait:
      return "wait";
    case WatchdogStep::kAsk:
      return "ask";
    case WatchdogStep::kEndPage:
      return "end the page";
  }
  return "?";
}

void run_ticks(const char* story, const WatchdogTimes& times, const std::vector<Tick>& ticks) {
  Watchdog watchdog = watchdog_with(times);
  for (const Tick& tick : ticks) {
    // The answer comes before the tick, so a row that has one can expect kAsk at once.
    if (tick.answered_before) watchdog_answered(watchdog);
    EXPECT_EQ(name(watchdog_tick(watchdog, kStart + tick.at, tick.dialog_open)),
              name(tick.expected))
        << story << ", at " << tick.at.count() << " ms";
  }
}

// In the dialog story the time restarts at the last tick that saw the dialog open, 30000 ms, not
// at the first one after it closed. So 35000 ms still waits and 35001 ms ends the page.
TEST(Watchdog, EndsOnlyAPageThatLeavesItsQuestionUnansweredTooLong) {
  const WatchdogTimes times{.hang = 5000ms};
  run_ticks("a page that answers every time", times,
            {{0ms, false, false, WatchdogStep::kAsk},
             {1000ms, false, true, WatchdogStep::kAsk},
             {2000ms, false, true, WatchdogStep::kAsk},
             {9000ms, false, true, WatchdogStep::kAsk}});
  // The question dates from 0 ms and the limit is exclusive: 5000 ms still waits, 5001 ms ends the
  // page. Later ticks keep saying so until something resets the watchdog.
  run_ticks("a hung page", times,
            {{0ms, false, false, WatchdogStep::kAsk},
             {1000ms, false, false, WatchdogStep::kWait},
             {5000ms, false, false, WatchdogStep::kWait},
             {5001ms, false, false, WatchdogStep::kEndPage},
             {6000ms, false, false, WatchdogStep::kEndPage}});
  run_ticks("a page that answers late, within the time", times,
            {{0ms, false, false, WatchdogStep::kAsk},
             {4000ms, false, false, WatchdogStep::kWait},
             {4500ms, false, true, WatchdogStep::kAsk}});
  // Waiting for the pupil's answer is no hang, however long; the time starts again after it.
  run_ticks("a page waiting on its dialog", times,
            {{0ms, false, false, WatchdogStep::kAsk},
             {1000ms, true, false, WatchdogStep::kWait},
             {30000ms, true, false, WatchdogStep::kWait},
             {31000ms, false, false, WatchdogStep::kWait},
             {35000ms, false, false, WatchdogStep::kWait},
             {35001ms, false, false, WatchdogStep::kEndPage}});
  // No question is pending here, so 10 seconds, twice the limit, still lead to a first question
  // and not to an end.
  run_ticks("a dialog before any question", times,
            {{0ms, true, false, WatchdogStep::kWait}, {10000ms, false, false, WatchdogStep::kAsk}});
  run_ticks(
      "times passed in", WatchdogTimes{.hang = 300ms},
      {{0ms, false, false, WatchdogStep::kAsk}, {301ms, false, false, WatchdogStep::kEndPage}});
}

TEST(Watchdog, BringsBackAPageUntilItHasFailedTooOftenOfLate) {
  Watchdog watchdog = watchdog_with({.recovery_window = 60s, .max_recoveries = 5});
  // Recoveries are granted at 0, 10, 20, 30 and 40 seconds, which fills the allowance of five.
  for (int i = 0; i < 5; ++i) {
    EXPECT_TRUE(watchdog_may_recover(watchdog, kStart + i * 10s)) << "recovery " << i + 1;
  }
  EXPECT_FALSE(watchdog_may_recover(watchdog, kStart + 50s)) << "a sixth within the minute";
  EXPECT_FALSE(watchdog_may_recover(watchdog, kStart + 60s)) << "the first is a minute old only";
  // Only granted recoveries count. The one at 0 has left the window, leaving four; had the
  // refusals at 50 and 60 seconds been recorded, this would fail too.
  EXPECT_TRUE(watchdog_may_recover(watchdog, kStart + 60s + 1ms)) << "the first one aged out";
  // Full again: 10, 20, 30, 40 and 60.001 seconds all lie within the last minute.
  EXPECT_FALSE(watchdog_may_recover(watchdog, kStart + 61s));
}

TEST(Watchdog, APageBroughtBackIsAskedAfresh) {
  Watchdog watchdog = watchdog_with({.hang = 5000ms});
  EXPECT_EQ(watchdog_tick(watchdog, kStart, false), WatchdogStep::kAsk);
  EXPECT_EQ(watchdog_tick(watchdog, kStart + 6s, false), WatchdogStep::kEndPage);
  // A granted recovery also drops the pending question. Without that, the next tick would find it
  // 7 seconds old against a limit of 5 and end the new page.
  ASSERT_TRUE(watchdog_may_recover(watchdog, kStart + 6500ms));
  EXPECT_EQ(watchdog_tick(watchdog, kStart + 7s, false), WatchdogStep::kAsk)
      << "the question to the old page does not count against the new one";
}

}  // namespace
}  // namespace tolami
