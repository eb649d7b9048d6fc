// System and virtual time sources.
#include "engine/clock.hpp"

#include <chrono>

namespace engine {

namespace {
// The steady clock never runs backwards, but its zero point is arbitrary, so only differences
// between readings mean anything.
std::int64_t steadyNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
}  // namespace

SystemTime::SystemTime() : startNs_(steadyNs()) {}

// Whole milliseconds since construction, with the fraction dropped: 2'700'000 ns gives 2.
std::int64_t SystemTime::monotonicMs() const { return (steadyNs() - startNs_) / 1'000'000; }

std::int64_t SystemTime::epochMs() const {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

VirtualTime::VirtualTime(std::int64_t startEpochMs) : startEpochMs_(startEpochMs) {}

}  // namespace engine
