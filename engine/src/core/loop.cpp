// The event loop: posted tasks, timers, I/O sources, virtual time and the
// uncaught-error edge.
#include "engine/loop.hpp"

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <limits>
#include <stdexcept>
#include <thread>
#include <typeinfo>

#include "engine/log.hpp"

namespace engine {

namespace {
// Runs posted tasks, due timers and I/O sources in passes on the loop's thread, with real or
// virtual time read through time_. Tasks from other threads wait in foreign_ under a mutex until
// runPosted moves them into posted_. Tasks, timer callbacks and source dispatches go through
// invoke, which keeps the first unhandled exception in pendingError_ and sets quit_; settle,
// advance, runUntil and run later throw it to their caller. runOnce makes one pass and may sleep,
// settle repeats passes until nothing is left to do, and advance moves the virtual clock from
// timer to timer.
constexpr std::int64_t kNever = std::numeric_limits<std::int64_t>::max();

std::int64_t realMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
}  // namespace

Loop::Loop(std::shared_ptr<TimeSource> time) : time_(std::move(time)) {
  wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

Loop::~Loop() {
  if (wakeFd_ >= 0) ::close(wakeFd_);
}

std::int64_t Loop::nowMs() const { return time_->monotonicMs(); }
std::int64_t Loop::deviceEpochMs() const { return time_->epochMs() + deviceOffsetMs_; }
std::int64_t Loop::deviceEpochSeconds() const {
  std::int64_t ms = deviceEpochMs();
  // Rounds towards minus infinity for times before 1970: -1500 ms gives -((1500 + 999) / 1000) =
  // -2, where plain division would give -1.
  return ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
}
void Loop::setDeviceClockOffsetMs(std::int64_t offsetMs) { deviceOffsetMs_ = offsetMs; }

void Loop::post(std::function<void()> task) { posted_.push_back(std::move(task)); }

void Loop::postFromAnyThread(std::function<void()> task) {
  {
    std::lock_guard lock(foreignMutex_);
    foreign_.push_back(std::move(task));
  }
  // Makes the descriptor readable, so a poll sleeping in waitSources returns. The write follows
  // the push, so the woken loop finds the task in foreign_.
  if (wakeFd_ >= 0) {
    std::uint64_t one = 1;
    [[maybe_unused]] auto n = ::write(wakeFd_, &one, sizeof one);
  }
}

void Loop::beginExternalWork() { ++externalWork_; }
void Loop::endExternalWork() { --externalWork_; }

TimerId Loop::timer(std::int64_t delayMs, std::function<void(const TimerEvent&)> fn,
                    int iterations) {
  if (delayMs < 0) delayMs = 0;
  TimerId id = nextTimerId_++;
  // The delay is stored twice, as the first due time and as the repeat period.
  timers_.emplace(id, Timer{id, nowMs() + delayMs, delayMs, iterations, 0, std::move(fn)});
  return id;
}

TimerId Loop::after(std::int64_t delayMs, std::function<void()> fn) {
  return timer(delayMs, [fn = std::move(fn)](const TimerEvent&) { fn(); });
}

void Loop::cancel(TimerId id) { timers_.erase(id); }
bool Loop::isActive(TimerId id) const { return timers_.count(id) != 0; }

void Loop::addSource(Source* source) {
  if (std::find(sources_.begin(), sources_.end(), source) == sources_.end())
    sources_.push_back(source);
}
void Loop::removeSource(Source* source) {
  sources_.erase(std::remove(sources_.begin(), sources_.end(), source), sources_.end());
}

void Loop::invoke(const std::function<void()>& fn) {
  try {
    fn();
  } catch (...) {
    UncaughtError report;
    try {
      // Throws the current exception again just to learn its type; the outer handler still holds
      // it afterwards.
      throw;
    } catch (const std::exception& e) {
      report.errorMessage = e.what();
      report.stackTrace = std::string("exception of type ") + typeid(e).name();
    } catch (...) {
      report.errorMessage = "unknown exception";
    }
    bool handled = false;
    if (errorHandler_) {
      try {
        handled = errorHandler_(report);
      } catch (...) {
        handled = false;  // a failing handler cannot swallow the error
      }
    }
    if (handled) return;
    // Here current_exception is again the one fn threw. A later error does not replace the first,
    // which is the one the caller gets.
    if (!pendingError_) pendingError_ = std::current_exception();
    quit_ = true;
  }
}

void Loop::rethrowPending() {
  if (pendingError_) {
    auto e = pendingError_;
    pendingError_ = nullptr;
    std::rethrow_exception(e);
  }
}

bool Loop::hasPendingTasks() const {
  if (!posted_.empty()) return true;
  std::lock_guard lock(const_cast<std::mutex&>(foreignMutex_));
  return !foreign_.empty();
}

bool Loop::sourcesBusy() const {
  if (externalWork_.load() > 0) return true;
  for (auto* s : sources_)
    if (s->busy()) return true;
  return false;
}

// Returns whether tasks were queued. With stopAtQuit, a quit leaves the remaining tasks in posted_
// for a later pass.
bool Loop::runPosted(bool stopAtQuit) {
  {
    std::lock_guard lock(foreignMutex_);
    for (auto& f : foreign_) posted_.push_back(std::move(f));
    foreign_.clear();
  }
  // Only what was queued before this pass runs now; tasks posted by these
  // run on the next pass, so nothing completes inside the call that queued it.
  std::size_t n = posted_.size();
  bool ran = n > 0;
  for (std::size_t i = 0; i < n && !pendingError_ && !(stopAtQuit && quit_); ++i) {
    auto task = std::move(posted_.front());
    // The task leaves the queue before it runs, so it may post more tasks without disturbing the
    // loop.
    posted_.pop_front();
    invoke(task);
  }
  return ran;
}

std::int64_t Loop::nextTimerDue() const {
  std::int64_t due = kNever;
  for (const auto& [id, t] : timers_) due = std::min(due, t.dueMs);
  return due;
}

// Fires at most one timer, the earliest due by limitMs; on a tie the first in map order wins.
// Callers repeat it until it returns false, so timers changed by a callback are seen by the next
// search.
bool Loop::fireNextDueTimer(std::int64_t limitMs) {
  const Timer* next = nullptr;
  for (const auto& [id, t] : timers_)
    if (t.dueMs <= limitMs && (!next || t.dueMs < next->dueMs)) next = &t;
  if (!next) return false;
  TimerId id = next->id;
  Timer& t = timers_.at(id);
  ++t.count;
  TimerEvent ev{id, t.count, t.dueMs};
  // A remaining value of 0 means no limit, so such a timer repeats until it is cancelled.
  bool last = t.remaining != 0 && t.count >= t.remaining;
  auto fn = t.fn;  // the callback may cancel its own timer
  // The timer is erased or moved on before its callback runs, because t may be gone once the
  // callback cancels it.
  if (last) {
    timers_.erase(id);
  } else {
    // Counts from the due time, not from now, so a late call does not shift the later ones: due at
    // 100 with period 50 and fired at 130, it is next due at 150. The minimum of 1 ms moves a
    // zero-period timer past the limit in the end, so loops that fire until nothing is due can
    // finish.
    t.dueMs += std::max<std::int64_t>(t.periodMs, 1);
  }
  invoke([&] { fn(ev); });
  return true;
}

bool Loop::waitSources(int timeoutMs) {
  std::vector<pollfd> fds;
  if (wakeFd_ >= 0) fds.push_back({wakeFd_, POLLIN, 0});
  for (auto* s : sources_) s->collectPollFds(fds, timeoutMs);
  if (timeoutMs != 0 || fds.size() > 1) {
    ::poll(fds.data(), fds.size(), timeoutMs);
  }
  if (wakeFd_ >= 0) {
    std::uint64_t v;
    // Reading resets the eventfd counter; left unread, it would make every later poll return at
    // once.
    [[maybe_unused]] auto n = ::read(wakeFd_, &v, sizeof v);
  }
  // Iterates over a copy, since a dispatch may add or remove sources and so invalidate iterators
  // into sources_.
  auto sources = sources_;
  for (auto* s : sources) {
    if (quit_) break;  // a quit ends the pass with the dispatch that asked for it
    invoke([s] { s->dispatch(); });
  }
  return true;
}

bool Loop::runOnce(int maxWaitMs) {
  // A quit takes effect when the handler that asked for it returns: nothing
  // more runs in this pass and it does not wait.
  bool ran = runPosted(true);
  while (!pendingError_ && !quit_ && fireNextDueTimer(nowMs())) ran = true;
  if (pendingError_ || quit_) return ran;
  int wait = 0;
  // The wait stays 0 when tasks are queued or time is virtual. Otherwise it ends at the next
  // timer: due in 30 ms with maxWaitMs 100 gives 30.
  if (!hasPendingTasks() && !isVirtual()) {
    std::int64_t due = nextTimerDue();
    std::int64_t untilDue = due == kNever ? maxWaitMs : std::max<std::int64_t>(0, due - nowMs());
    wait = static_cast<int>(std::min<std::int64_t>(untilDue, maxWaitMs));
  }
  if (!sources_.empty() || externalWork_.load() > 0) {
    waitSources(wait);
  } else if (wait > 0) {
    waitSources(wait);  // sleeps on the wake descriptor alone
  }
  return ran;
}

void Loop::settle(int realCapMs) {
  std::int64_t start = realMs();
  while (!pendingError_) {
    bool any = runPosted();
    while (!pendingError_ && fireNextDueTimer(nowMs())) any = true;
    if (pendingError_) break;
    if (!sourcesBusy() && !hasPendingTasks() && !any) {
      // One non-blocking look at the sources, for completions already ready.
      waitSources(0);
      if (!hasPendingTasks()) break;
      continue;
    }
    // The cap is measured on the real clock even under virtual time, because sources and external
    // work take real time.
    if (realMs() - start > realCapMs) break;
    // Sleeps up to 5 ms while a source or external work is busy, rather than spinning until it
    // completes.
    if (!hasPendingTasks()) waitSources(sourcesBusy() ? 5 : 0);
  }
  rethrowPending();
}

// Visits each due time on the way, so callbacks see the clock at their own moment: from 0,
// advance(100) with timers at 30 and 70 stops at 30, 70 and then 100. Work caused by one timer
// settles before the clock moves on.
void Loop::advance(std::int64_t ms, int realCapMs) {
  if (!isVirtual()) throw std::logic_error("advance() needs a virtual time source");
  auto* vt = static_cast<VirtualTime*>(time_.get());
  std::int64_t target = nowMs() + ms;
  settle(realCapMs);
  while (!pendingError_) {
    std::int64_t due = nextTimerDue();
    if (due > target) break;
    vt->setMonotonicMs(due);
    fireNextDueTimer(due);
    if (pendingError_) break;
    settle(realCapMs);
  }
  vt->setMonotonicMs(target);
  settle(realCapMs);
  rethrowPending();
}

bool Loop::runUntil(const std::function<bool()>& pred, std::int64_t limitMs, std::int64_t stepMs) {
  std::int64_t end = nowMs() + limitMs;
  while (!pred()) {
    // At the limit the predicate gets one last look, as the final step may have made it true.
    if (nowMs() >= end) return pred();
    if (isVirtual()) {
      advance(std::min(stepMs, end - nowMs()));
    } else {
      runOnce(static_cast<int>(std::min(stepMs, std::max<std::int64_t>(0, end - nowMs()))));
      rethrowPending();
    }
  }
  return true;
}

void Loop::run() {
  quit_ = false;
  if (isVirtual()) {
    while (!quit_) {
      settle();
      std::int64_t due = nextTimerDue();
      // With no timer left, virtual time has nothing to move to, so run ends even without a quit.
      if (due == kNever) break;
      advance(due - nowMs());
    }
    rethrowPending();
    return;
  }
  while (!quit_) runOnce(100);
  rethrowPending();
}

}  // namespace engine
