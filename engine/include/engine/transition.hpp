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
#include <string_view>
#include <vector>

#include "engine/display.hpp"
#include "engine/loop.hpp"

namespace engine {

// Easing: (t, duration, start, change) -> value, the standard equations.
using Easing = double (*)(double t, double d, double b, double c);

namespace easing {
// linear, then in/out/inOut/outIn of Sine, Quad, Cubic, Quart, Quint, Expo,
// Circ, Back (overshoot 1.70158), Elastic (period 0.3 d) and Bounce. Each
// gives b at t = 0 and b + c at t >= d.
double linear(double t, double d, double b, double c);
double inSine(double t, double d, double b, double c);
double outSine(double t, double d, double b, double c);
double inOutSine(double t, double d, double b, double c);
double outInSine(double t, double d, double b, double c);
double inQuad(double t, double d, double b, double c);
double outQuad(double t, double d, double b, double c);
double inOutQuad(double t, double d, double b, double c);
double outInQuad(double t, double d, double b, double c);
double inCubic(double t, double d, double b, double c);
double outCubic(double t, double d, double b, double c);
double inOutCubic(double t, double d, double b, double c);
double outInCubic(double t, double d, double b, double c);
double inQuart(double t, double d, double b, double c);
double outQuart(double t, double d, double b, double c);
double inOutQuart(double t, double d, double b, double c);
double outInQuart(double t, double d, double b, double c);
double inQuint(double t, double d, double b, double c);
double outQuint(double t, double d, double b, double c);
double inOutQuint(double t, double d, double b, double c);
double outInQuint(double t, double d, double b, double c);
double inExpo(double t, double d, double b, double c);
double outExpo(double t, double d, double b, double c);
double inOutExpo(double t, double d, double b, double c);
double outInExpo(double t, double d, double b, double c);
double inCirc(double t, double d, double b, double c);
double outCirc(double t, double d, double b, double c);
double inOutCirc(double t, double d, double b, double c);
double outInCirc(double t, double d, double b, double c);
double inBack(double t, double d, double b, double c);
double outBack(double t, double d, double b, double c);
double inOutBack(double t, double d, double b, double c);
double outInBack(double t, double d, double b, double c);
double inElastic(double t, double d, double b, double c);
double outElastic(double t, double d, double b, double c);
double inOutElastic(double t, double d, double b, double c);
double outInElastic(double t, double d, double b, double c);
double inBounce(double t, double d, double b, double c);
double outBounce(double t, double d, double b, double c);
double inOutBounce(double t, double d, double b, double c);
double outInBounce(double t, double d, double b, double c);
// By the names above ("outElastic", "outInExpo", ...); nothing when unknown.
Easing byName(std::string_view name);
}  // namespace easing

struct TransitionParams {
  std::optional<double> x, y, xScale, yScale, rotation, alpha;
  std::int64_t time = 500;  // ms
  std::int64_t delay = 0;
  Easing transition = easing::linear;
  // How many times it runs, each time from the values it started from;
  // 0 or less: without end (its completion never comes).
  int iterations = 1;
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
