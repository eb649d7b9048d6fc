// The single-threaded event loop. Everything the app's code sees runs here:
// posted tasks, one-shot and repeating timers, completions of I/O sources
// (HTTP, worker threads) and system events. Work started by a call never
// completes inside that call: completions are posted and run later.
//
// An exception escaping any handler is the "uncaught script error": with an
// error handler installed it is reported field by field and the loop goes on;
// without one, run()/advance() rethrow it and the process ends with it.
//
// Layer: core. Knows nothing of display, scenes or the game.
#pragma once

#include <poll.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/clock.hpp"

namespace engine {

using TimerId = std::uint64_t;

struct TimerEvent {
  TimerId id = 0;
  int count = 0;  // 1 for the first firing
  std::int64_t timeMs = 0;
};

// The fields of an uncaught error report, in the order they are logged.
struct UncaughtError {
  std::string name = "unhandledError";
  std::string errorMessage;
  std::string stackTrace;
};

// Something the loop polls besides its timers (libcurl's multi handle, ...).
class Source {
 public:
  virtual ~Source() = default;
  // True while the source has work in flight whose completion is still to come.
  virtual bool busy() const = 0;
  // Adds descriptors to wait on and may lower the wait (ms; -1 = no limit).
  virtual void collectPollFds(std::vector<pollfd>& fds, int& timeoutMs) = 0;
  // Does whatever is ready without blocking; completions go through post().
  virtual void dispatch() = 0;
};

class Loop {
 public:
  explicit Loop(std::shared_ptr<TimeSource> time = std::make_shared<SystemTime>());
  ~Loop();
  Loop(const Loop&) = delete;
  Loop& operator=(const Loop&) = delete;

  // --- clocks ---
  std::int64_t nowMs() const;              // monotonic, since the time source began
  std::int64_t deviceEpochMs() const;      // the device's wall clock (with its offset)
  std::int64_t deviceEpochSeconds() const; // whole seconds of the device clock
  void setDeviceClockOffsetMs(std::int64_t offsetMs);  // device fast (+) or slow (-)
  std::int64_t deviceClockOffsetMs() const { return deviceOffsetMs_; }
  TimeSource& timeSource() { return *time_; }
  bool isVirtual() const { return time_->isVirtual(); }

  // --- work ---
  void post(std::function<void()> task);
  // Thread-safe: hands work from another thread back to the loop.
  void postFromAnyThread(std::function<void()> task);
  // Marks external work in flight (a worker thread); the loop counts as busy
  // until the matching endExternalWork().
  void beginExternalWork();
  void endExternalWork();

  // iterations: how many times it fires; 0 repeats until cancelled.
  TimerId timer(std::int64_t delayMs, std::function<void(const TimerEvent&)> fn,
                int iterations = 1);
  TimerId after(std::int64_t delayMs, std::function<void()> fn);
  // Safe from inside the timer's own callback; unknown ids are ignored.
  void cancel(TimerId id);
  bool isActive(TimerId id) const;

  void addSource(Source* source);
  void removeSource(Source* source);

  // --- uncaught errors ---
  using ErrorHandler = std::function<bool(const UncaughtError&)>;  // true: handled
  void setErrorHandler(ErrorHandler handler) { errorHandler_ = std::move(handler); }
  bool hasErrorHandler() const { return static_cast<bool>(errorHandler_); }
  // Runs fn at the uncaught-error edge (used by every dispatch inside the engine).
  void invoke(const std::function<void()>& fn);

  // --- running ---
  // Real time: runs until quit(), which takes effect when the handler that
  // calls it returns. Virtual time: runs until nothing is left.
  void run();
  void quit() { quit_ = true; }
  bool quitRequested() const { return quit_; }
  // One pass: posted tasks, due timers, one wait on the sources of at most
  // maxWaitMs of real time. Returns whether anything ran.
  bool runOnce(int maxWaitMs = 0);
  // Runs posted tasks and in-flight I/O until nothing is pending, without
  // moving virtual time; waits at most realCapMs of real time for I/O.
  void settle(int realCapMs = 10'000);
  // Virtual time only: moves time forward by ms, firing every due timer at
  // its own time, and settling I/O between them.
  void advance(std::int64_t ms, int realCapMs = 10'000);
  // Runs (advancing virtual time in steps, or waiting in real time) until
  // pred() holds or limitMs of loop time pass. Returns pred().
  bool runUntil(const std::function<bool()>& pred, std::int64_t limitMs, std::int64_t stepMs = 10);

  bool hasPendingTasks() const;
  bool sourcesBusy() const;
  std::size_t activeTimerCount() const { return timers_.size(); }

 private:
  struct Timer {
    TimerId id;
    std::int64_t dueMs;
    std::int64_t periodMs;
    int remaining;  // 0 = forever
    int count = 0;
    std::function<void(const TimerEvent&)> fn;
  };
  bool runPosted(bool stopAtQuit = false);
  bool fireNextDueTimer(std::int64_t limitMs);
  bool waitSources(int timeoutMs);
  std::int64_t nextTimerDue() const;
  void rethrowPending();

  std::shared_ptr<TimeSource> time_;
  std::int64_t deviceOffsetMs_ = 0;
  std::deque<std::function<void()>> posted_;
  std::mutex foreignMutex_;
  std::vector<std::function<void()>> foreign_;
  std::atomic<int> externalWork_{0};
  int wakeFd_ = -1;
  std::map<TimerId, Timer> timers_;
  TimerId nextTimerId_ = 1;
  std::vector<Source*> sources_;
  ErrorHandler errorHandler_;
  std::exception_ptr pendingError_;
  bool quit_ = false;
};

}  // namespace engine
