// Transitions: timed changes of a display object's position, scale, rotation
// and opacity, stepped by a loop timer. Each has a handle; cancelling it (by
// handle, target or tag) stops it where it is and its completion never runs.
//
// Layer: display.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/display.hpp"
#include "engine/loop.hpp"

namespace engine {

// Easing: (t, duration, start, change) -> value, the standard equations.
using Easing = double (*)(double t, double d, double b, double c);

namespace easing {
double linear(double t, double d, double b, double c);
double inQuad(double t, double d, double b, double c);
double outQuad(double t, double d, double b, double c);
double inOutQuad(double t, double d, double b, double c);
}  // namespace easing

struct TransitionParams {
  std::optional<double> x, y, xScale, yScale, rotation, alpha;
  std::int64_t time = 500;  // ms
  std::int64_t delay = 0;
  Easing transition = easing::linear;
  std::string tag;
  std::function<void(DisplayObject&)> onComplete;
};

using TransitionId = std::uint64_t;

class Transitions {
 public:
  explicit Transitions(Loop& loop, std::int64_t frameMs = 16);
  ~Transitions();

  TransitionId to(std::shared_ptr<DisplayObject> target, TransitionParams params);
  void cancel(TransitionId id);
  void cancelTarget(const DisplayObject* target);
  void cancelTag(const std::string& tag);
  void cancelAll();
  bool isRunning(TransitionId id) const;
  std::size_t count() const { return items_.size(); }

  // Moves every transition to the loop's current time (also run by the timer).
  void step();

 private:
  struct Item {
    TransitionId id;
    std::weak_ptr<DisplayObject> target;
    TransitionParams params;
    std::int64_t startMs;
    bool started = false;
    double from[6] = {};
  };
  void ensureTimer();

  Loop& loop_;
  std::int64_t frameMs_;
  TimerId timer_ = 0;
  TransitionId nextId_ = 1;
  std::vector<Item> items_;
};

}  // namespace engine
