// Time sources of the event loop: a monotonic millisecond clock since start
// and the wall clock in epoch milliseconds. The system source reads the OS;
// the virtual source only moves when a test advances it (a whole show runs in
// seconds). The device clock on top of either can be set fast or slow.
//
// Layer: core. Knows nothing of display, scenes or the game.
#pragma once

#include <cstdint>

namespace engine {

class TimeSource {
 public:
  virtual ~TimeSource() = default;
  // Milliseconds since the source was made; never goes back.
  virtual std::int64_t monotonicMs() const = 0;
  // The true wall clock, epoch milliseconds.
  virtual std::int64_t epochMs() const = 0;
  // True when time moves only by advance(); the loop then never sleeps.
  virtual bool isVirtual() const { return false; }
};

class SystemTime final : public TimeSource {
 public:
  SystemTime();
  std::int64_t monotonicMs() const override;
  std::int64_t epochMs() const override;

 private:
  std::int64_t startNs_;
};

class VirtualTime final : public TimeSource {
 public:
  explicit VirtualTime(std::int64_t startEpochMs = 1'800'000'000'000);
  std::int64_t monotonicMs() const override { return nowMs_; }
  std::int64_t epochMs() const override { return startEpochMs_ + nowMs_; }
  bool isVirtual() const override { return true; }
  // Moves both clocks forward; only the loop should call this while it runs.
  void setMonotonicMs(std::int64_t ms) {
    if (ms > nowMs_) nowMs_ = ms;
  }

 private:
  std::int64_t startEpochMs_;
  std::int64_t nowMs_ = 0;
};

}  // namespace engine
