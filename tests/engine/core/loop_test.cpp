/*
 * Pins down the loop's rules for timers, posted work, errors, clocks and quitting. Most tests put
 * the loop on a virtual clock, set up timers or tasks, and then drive it with advance() or
 * settle(), so nothing runs until the test asks and no real time is spent waiting. The callbacks
 * write to locals captured by reference, which the test checks once the loop has returned. Two
 * tests use a real-time loop instead, where run() lasts until a callback calls quit().
 */
#include "engine/loop.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

#include "engine/log.hpp"

using engine::Loop;
using engine::VirtualTime;

namespace {
// Each loop gets a clock of its own that starts at 0, so no time carries over between tests.
std::unique_ptr<Loop> virtualLoop() { return std::make_unique<Loop>(std::make_shared<VirtualTime>()); }
}  // namespace

TEST(Loop, TimersFireAtTheirVirtualTimeInOrder) {
  auto loop = virtualLoop();
  std::vector<std::pair<int, std::int64_t>> fired;
  // The timers are set up out of order to show that the due time decides. Inside a callback
  // nowMs() is the timer's own due time, 100 or 200, and not the 250 that advance() is heading
  // for.
  loop->after(300, [&] { fired.push_back({3, loop->nowMs()}); });
  loop->after(100, [&] { fired.push_back({1, loop->nowMs()}); });
  loop->after(200, [&] { fired.push_back({2, loop->nowMs()}); });
  loop->advance(250);
  ASSERT_EQ(fired.size(), 2u);
  EXPECT_EQ(fired[0], (std::pair<int, std::int64_t>{1, 100}));
  EXPECT_EQ(fired[1], (std::pair<int, std::int64_t>{2, 200}));
  // Ends exactly at 300, which shows that a timer due at the very end of the span still fires.
  loop->advance(50);
  ASSERT_EQ(fired.size(), 3u);
  EXPECT_EQ(fired[2].second, 300);
}

TEST(Loop, RepeatingTimerCountsAndStopsAfterItsIterations) {
  auto loop = virtualLoop();
  std::vector<int> counts;
  // The last argument limits the firings to three, at 400, 800 and 1200, although 5000 ms would
  // have room for twelve. The count starts at 1.
  loop->timer(400, [&](const engine::TimerEvent& e) { counts.push_back(e.count); }, 3);
  loop->advance(5000);
  EXPECT_EQ(counts, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(loop->activeTimerCount(), 0u);
}

TEST(Loop, TimerCancelledFromInsideItsOwnCallbackNeverFiresAgain) {
  auto loop = virtualLoop();
  int n = 0;
  engine::TimerId id = 0;
  // A limit of 0 means no limit, so only the cancel stops this timer, at 200. The id is captured
  // by reference because timer() returns it after the callback has been made.
  id = loop->timer(100, [&](const engine::TimerEvent& e) {
    ++n;
    if (e.count == 2) loop->cancel(id);
  }, 0);
  loop->advance(1000);
  EXPECT_EQ(n, 2);
  EXPECT_FALSE(loop->isActive(id));
}

TEST(Loop, TimerCancelledByAnotherCallbackDueAtTheSameTimeDoesNotFire) {
  auto loop = virtualLoop();
  bool secondFired = false;
  engine::TimerId second = 0;
  // When this callback is made, second is still 0; it is read only when the callback runs, and by
  // then it holds the other timer's id.
  loop->after(100, [&] { loop->cancel(second); });
  second = loop->after(100, [&] { secondFired = true; });
  loop->advance(200);
  EXPECT_FALSE(secondFired);
}

TEST(Loop, PostedWorkNeverRunsInsideTheCallThatPostedIt) {
  auto loop = virtualLoop();
  std::vector<std::string> order;
  loop->post([&] {
    order.push_back("outer start");
    loop->post([&] { order.push_back("inner"); });
    order.push_back("outer end");
  });
  EXPECT_TRUE(order.empty());
  // settle() also runs work that is posted while it is running, so "inner" is done before it
  // returns.
  loop->settle();
  EXPECT_EQ(order, (std::vector<std::string>{"outer start", "outer end", "inner"}));
}

TEST(Loop, WorkFromAnotherThreadIsDeliveredOnTheLoop) {
  auto loop = virtualLoop();
  std::thread::id ranOn;
  // Announced before the thread starts, so that settle() waits even if the worker has not posted
  // yet. The matching endExternalWork() is called in the posted work itself, once there is nothing
  // left to wait for.
  loop->beginExternalWork();
  std::thread worker([&] {
    loop->postFromAnyThread([&] {
      ranOn = std::this_thread::get_id();
      loop->endExternalWork();
    });
  });
  loop->settle();
  worker.join();
  EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TEST(Loop, UncaughtErrorGoesToTheHandlerAndTheLoopGoesOn) {
  auto loop = virtualLoop();
  std::vector<engine::UncaughtError> reports;
  // Returning true marks the error as handled, which lets the timer at 20 still run.
  loop->setErrorHandler([&](const engine::UncaughtError& e) {
    reports.push_back(e);
    return true;
  });
  bool later = false;
  loop->after(10, [] { throw std::runtime_error("boom"); });
  loop->after(20, [&] { later = true; });
  loop->advance(30);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].errorMessage, "boom");
  EXPECT_TRUE(later);
}

TEST(Loop, UncaughtErrorWithoutHandlerEndsTheRunWithTheMessage) {
  auto loop = virtualLoop();
  bool later = false;
  loop->after(10, [] { throw std::runtime_error("no handler here"); });
  loop->after(20, [&] { later = true; });
  try {
    // The exception comes out of run() itself with its message intact, and the timer at 20 is
    // never reached.
    loop->run();
    FAIL() << "run() should have ended with the error";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "no handler here");
  }
  EXPECT_FALSE(later);
}

TEST(Loop, HandlerThatDeclinesEndsTheRunToo) {
  auto loop = virtualLoop();
  // Returning false has the same effect as having no handler, and the exception keeps its own
  // type.
  loop->setErrorHandler([](const engine::UncaughtError&) { return false; });
  loop->post([] { throw std::logic_error("declined"); });
  EXPECT_THROW(loop->settle(), std::logic_error);
}

TEST(Loop, DeviceClockCanRunFastOrSlowWithoutTouchingTheMonotonicClock) {
  auto time = std::make_shared<VirtualTime>(1'700'000'000'000);
  Loop loop(time);
  EXPECT_EQ(loop.deviceEpochSeconds(), 1'700'000'000);
  loop.setDeviceClockOffsetMs(5 * 60 * 1000);
  EXPECT_EQ(loop.deviceEpochSeconds(), 1'700'000'300);
  // A new offset replaces the earlier one and is not added to it: 1,700,000,000,000 - 1500 gives
  // 1,699,999,998,500 ms.
  loop.setDeviceClockOffsetMs(-1500);
  EXPECT_EQ(loop.deviceEpochSeconds(), 1'699'999'998);  // floor of -1.5 s
  EXPECT_EQ(loop.nowMs(), 0);
  loop.advance(2500);
  EXPECT_EQ(loop.nowMs(), 2500);
  // Both parts count here: 2500 ms have passed and the offset is -1500, so the device clock is
  // 1000 ms past its start.
  EXPECT_EQ(loop.deviceEpochMs(), 1'700'000'001'000);
}

TEST(Loop, RealTimeTimerFires) {
  Loop loop;
  bool fired = false;
  loop.after(5, [&] {
    fired = true;
    loop.quit();
  });
  loop.run();
  EXPECT_TRUE(fired);
}

namespace {
// A source that counts how often the loop waited on it and dispatched it.
struct CountingSource : engine::Source {
  int polls = 0, dispatches = 0;
  std::function<void()> onDispatch;
  bool busy() const override { return false; }
  // Adds no descriptors and leaves the int as it was, so the source does nothing but count.
  void collectPollFds(std::vector<pollfd>&, int&) override { ++polls; }
  void dispatch() override {
    ++dispatches;
    if (onDispatch) onDispatch();
  }
};
}  // namespace

TEST(Loop, QuitTakesEffectWhenTheHandlerThatAskedReturns) {
  for (const char* from : {"task", "timer", "source"}) {
    SCOPED_TRACE(from);
    Loop loop;  // real time
    CountingSource first, second;
    loop.addSource(&first);
    loop.addSource(&second);
    std::vector<std::string> ran;
    auto quitting = [&] {
      ran.push_back("quitting");
      loop.quit();
    };
    if (std::string(from) == "task") {
      loop.post(quitting);
      loop.post([&] { ran.push_back("later task"); });
    } else if (std::string(from) == "timer") {
      loop.after(0, quitting);
      loop.after(0, [&] { ran.push_back("later timer"); });
    } else {
      first.onDispatch = quitting;
    }
    // Were the quit ignored, this timer would keep run() going for a minute and then show up in
    // the list.
    loop.after(60'000, [&] { ran.push_back("long timer"); });
    loop.run();
    EXPECT_EQ(ran, std::vector<std::string>{"quitting"});
    // No wait on the sources after a quit from a task or timer; from a
    // source, the sources after it are not dispatched.
    EXPECT_EQ(first.polls, std::string(from) == "source" ? 1 : 0);
    EXPECT_EQ(second.dispatches, 0);
    // The sources are declared after the loop and so are destroyed before it; removing them keeps
    // the loop from holding pointers to them.
    loop.removeSource(&first);
    loop.removeSource(&second);
  }
}

TEST(Log, CaptureSeesLinesInOrder) {
  engine::LogCapture cap;
  engine::log("one");
  engine::log("two");
  EXPECT_EQ(cap.lines(), (std::vector<std::string>{"one", "two"}));
}

TEST(Loop, AnErrorHandlerThatThrowsDoesNotSwallowTheError) {
  auto loop = virtualLoop();
  // The return type must be written out, since a body that only throws would make the lambda
  // return void.
  loop->setErrorHandler([](const engine::UncaughtError&) -> bool { throw std::runtime_error("handler broke"); });
  loop->post([] { throw std::runtime_error("original"); });
  try {
    loop->settle();
    FAIL() << "the error should end the run";
  } catch (const std::runtime_error& e) {
    // The handler's own exception is dropped, and the one it was called for ends the run.
    EXPECT_STREQ(e.what(), "original");
  }
}
