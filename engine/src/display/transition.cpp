// Transitions stepped on a loop timer at frame rate.
#include "engine/transition.hpp"

#include <algorithm>
#include <cmath>
#include <map>

namespace engine {

namespace easing {

namespace {
constexpr double kPi = 3.14159265358979323846;
constexpr double kBack = 1.70158;

// The first half eases in over half the change, the second eases out.
template <Easing In, Easing Out>
double inOut(double t, double d, double b, double c) {
  // A zero or negative duration gives the end value at once, which also avoids dividing by zero.
  // The other curves keep the same rule.
  if (d <= 0) return b + c;
  if (t < d / 2) return In(t * 2, d, b, c / 2);
  // With d 100, b 0 and c 10, t 75 becomes Out(50, 100, 5, 5): the second half restarts its clock
  // and begins at the midpoint value.
  return Out(t * 2 - d, d, b + c / 2, c / 2);
}
// The reverse pairing: eases out to the midpoint and in from there, so with the power curves the
// motion is slowest in the middle.
template <Easing Out, Easing In>
double outIn(double t, double d, double b, double c) {
  if (d <= 0) return b + c;
  if (t < d / 2) return Out(t * 2, d, b, c / 2);
  return In(t * 2 - d, d, b + c / 2, c / 2);
}
// Halfway through with n 2 and c 10, this adds 2.5 to b.
double power(double t, double d, double b, double c, int n) {
  if (d <= 0) return b + c;
  return c * std::pow(t / d, n) + b;
}
// The power curve mirrored in time and value: halfway through with n 2 and c 10, it adds 7.5 to b.
double powerOut(double t, double d, double b, double c, int n) {
  if (d <= 0) return b + c;
  return c * (1 - std::pow(1 - t / d, n)) + b;
}
}  // namespace

double linear(double t, double d, double b, double c) { return d <= 0 ? b + c : c * t / d + b; }

double inSine(double t, double d, double b, double c) {
  return d <= 0 ? b + c : -c * std::cos(t / d * (kPi / 2)) + c + b;
}
double outSine(double t, double d, double b, double c) {
  return d <= 0 ? b + c : c * std::sin(t / d * (kPi / 2)) + b;
}
double inQuad(double t, double d, double b, double c) { return power(t, d, b, c, 2); }
double outQuad(double t, double d, double b, double c) { return powerOut(t, d, b, c, 2); }
double inCubic(double t, double d, double b, double c) { return power(t, d, b, c, 3); }
double outCubic(double t, double d, double b, double c) { return powerOut(t, d, b, c, 3); }
double inQuart(double t, double d, double b, double c) { return power(t, d, b, c, 4); }
double outQuart(double t, double d, double b, double c) { return powerOut(t, d, b, c, 4); }
double inQuint(double t, double d, double b, double c) { return power(t, d, b, c, 5); }
double outQuint(double t, double d, double b, double c) { return powerOut(t, d, b, c, 5); }
// Both ends are pinned, since at t 0 the formula would still give c/1024 above b.
double inExpo(double t, double d, double b, double c) {
  if (d <= 0 || t >= d) return b + c;
  return t <= 0 ? b : c * std::pow(2, 10 * (t / d - 1)) + b;
}
// Pinned at the end, where the formula would stop c/1024 short of b + c.
double outExpo(double t, double d, double b, double c) {
  if (d <= 0 || t >= d) return b + c;
  return c * (1 - std::pow(2, -10 * t / d)) + b;
}
double inCirc(double t, double d, double b, double c) {
  if (d <= 0) return b + c;
  t /= d;
  // The max keeps a t slightly past d from giving the square root a negative argument and so NaN.
  return -c * (std::sqrt(std::max(0.0, 1 - t * t)) - 1) + b;
}
double outCirc(double t, double d, double b, double c) {
  if (d <= 0) return b + c;
  t = t / d - 1;
  return c * std::sqrt(std::max(0.0, 1 - t * t)) + b;
}
double inBack(double t, double d, double b, double c) {
  if (d <= 0) return b + c;
  t /= d;
  return c * t * t * ((kBack + 1) * t - kBack) + b;
}
double outBack(double t, double d, double b, double c) {
  if (d <= 0) return b + c;
  // Shifts t to run from -1 to 0: at -1 the bracket is -1 + 1, giving b, and at 0 it gives b + c.
  t = t / d - 1;
  return c * (t * t * ((kBack + 1) * t + kBack) + 1) + b;
}
// Written out instead of built with inOut, because it uses a larger overshoot, s about 2.595. Here
// t runs from 0 to 2, and the second half shifts it to -1 to 0.
double inOutBack(double t, double d, double b, double c) {
  if (d <= 0) return b + c;
  double s = kBack * 1.525;
  t /= d / 2;
  if (t < 1) return c / 2 * (t * t * ((s + 1) * t - s)) + b;
  t -= 2;
  return c / 2 * (t * t * ((s + 1) * t + s) + 2) + b;
}
// A sine of period 0.3 d whose amplitude grows from c/1024 to c. The shift s is a quarter period,
// so at t = d the sine is -1 and the curve arrives exactly at b + c.
double inElastic(double t, double d, double b, double c) {
  if (d <= 0 || t >= d) return b + c;
  if (t <= 0) return b;
  double p = d * 0.3, s = p / 4;
  t = t / d - 1;
  return -(c * std::pow(2, 10 * t) * std::sin((t * d - s) * (2 * kPi) / p)) + b;
}
// The sine starts at -1, cancelling the + c so the curve begins at b; it then swings around b + c
// while the amplitude decays.
double outElastic(double t, double d, double b, double c) {
  if (d <= 0 || t >= d) return b + c;
  if (t <= 0) return b;
  double p = d * 0.3, s = p / 4;
  t /= d;
  return c * std::pow(2, -10 * t) * std::sin((t * d - s) * (2 * kPi) / p) + c + b;
}
// Uses a longer period, 0.45 d. After the shift t is 0 at the midpoint, where both branches give b
// + c/2, so they join without a jump.
double inOutElastic(double t, double d, double b, double c) {
  if (d <= 0 || t >= d) return b + c;
  if (t <= 0) return b;
  double p = d * (0.3 * 1.5), s = p / 4;
  t /= d / 2;
  if (t < 1) {
    t -= 1;
    return -0.5 * (c * std::pow(2, 10 * t) * std::sin((t * d - s) * (2 * kPi) / p)) + b;
  }
  t -= 1;
  return c * std::pow(2, -10 * t) * std::sin((t * d - s) * (2 * kPi) / p) * 0.5 + c + b;
}
// Four parabolas with the same curvature. As 7.5625 is 2.75 squared, the first reaches the full
// change at t/d = 1/2.75; the later ones dip to 0.75, 0.9375 and 0.984375 of it and return to the
// full change where they meet.
double outBounce(double t, double d, double b, double c) {
  if (d <= 0 || t >= d) return b + c;
  t /= d;
  if (t < 1 / 2.75) return c * (7.5625 * t * t) + b;
  if (t < 2 / 2.75) {
    t -= 1.5 / 2.75;
    return c * (7.5625 * t * t + 0.75) + b;
  }
  if (t < 2.5 / 2.75) {
    t -= 2.25 / 2.75;
    return c * (7.5625 * t * t + 0.9375) + b;
  }
  t -= 2.625 / 2.75;
  return c * (7.5625 * t * t + 0.984375) + b;
}
// Plays outBounce backwards and takes it from c. It passes 0 as the start so that b is added only
// once. At t 0, outBounce gives c and the result is b.
double inBounce(double t, double d, double b, double c) {
  if (d <= 0 || t >= d) return b + c;
  return c - outBounce(d - t, d, 0, c) + b;
}
// The pairs are bound as template arguments, so each result is a plain function whose address
// byName can return.
double inOutSine(double t, double d, double b, double c) { return inOut<inSine, outSine>(t, d, b, c); }
double outInSine(double t, double d, double b, double c) { return outIn<outSine, inSine>(t, d, b, c); }
double inOutQuad(double t, double d, double b, double c) { return inOut<inQuad, outQuad>(t, d, b, c); }
double outInQuad(double t, double d, double b, double c) { return outIn<outQuad, inQuad>(t, d, b, c); }
double inOutCubic(double t, double d, double b, double c) { return inOut<inCubic, outCubic>(t, d, b, c); }
double outInCubic(double t, double d, double b, double c) { return outIn<outCubic, inCubic>(t, d, b, c); }
double inOutQuart(double t, double d, double b, double c) { return inOut<inQuart, outQuart>(t, d, b, c); }
double outInQuart(double t, double d, double b, double c) { return outIn<outQuart, inQuart>(t, d, b, c); }
double inOutQuint(double t, double d, double b, double c) { return inOut<inQuint, outQuint>(t, d, b, c); }
double outInQuint(double t, double d, double b, double c) { return outIn<outQuint, inQuint>(t, d, b, c); }
double inOutExpo(double t, double d, double b, double c) { return inOut<inExpo, outExpo>(t, d, b, c); }
double outInExpo(double t, double d, double b, double c) { return outIn<outExpo, inExpo>(t, d, b, c); }
double inOutCirc(double t, double d, double b, double c) { return inOut<inCirc, outCirc>(t, d, b, c); }
double outInCirc(double t, double d, double b, double c) { return outIn<outCirc, inCirc>(t, d, b, c); }
double outInBack(double t, double d, double b, double c) { return outIn<outBack, inBack>(t, d, b, c); }
double outInElastic(double t, double d, double b, double c) { return outIn<outElastic, inElastic>(t, d, b, c); }
double inOutBounce(double t, double d, double b, double c) { return inOut<inBounce, outBounce>(t, d, b, c); }
double outInBounce(double t, double d, double b, double c) { return outIn<outBounce, inBounce>(t, d, b, c); }

// Matches the exact, case-sensitive name. An unknown name gives nullptr, so the result must be
// checked before it is called.
Easing byName(std::string_view name) {
  // Built on the first call; the keys view string literals, which live as long as the program.
  static const std::map<std::string_view, Easing> kNames{
    {"linear", linear},
    {"inSine", inSine},
    {"outSine", outSine},
    {"inOutSine", inOutSine},
    {"outInSine", outInSine},
    {"inQuad", inQuad},
    {"outQuad", outQuad},
    {"inOutQuad", inOutQuad},
    {"outInQuad", outInQuad},
    {"inCubic", inCubic},
    {"outCubic", outCubic},
    {"inOutCubic", inOutCubic},
    {"outInCubic", outInCubic},
    {"inQuart", inQuart},
    {"outQuart", outQuart},
    {"inOutQuart", inOutQuart},
    {"outInQuart", outInQuart},
    {"inQuint", inQuint},
    {"outQuint", outQuint},
    {"inOutQuint", inOutQuint},
    {"outInQuint", outInQuint},
    {"inExpo", inExpo},
    {"outExpo", outExpo},
    {"inOutExpo", inOutExpo},
    {"outInExpo", outInExpo},
    {"inCirc", inCirc},
    {"outCirc", outCirc},
    {"inOutCirc", inOutCirc},
    {"outInCirc", outInCirc},
    {"inBack", inBack},
    {"outBack", outBack},
    {"inOutBack", inOutBack},
    {"outInBack", outInBack},
    {"inElastic", inElastic},
    {"outElastic", outElastic},
    {"inOutElastic", inOutElastic},
    {"outInElastic", outInElastic},
    {"inBounce", inBounce},
    {"outBounce", outBounce},
    {"inOutBounce", inOutBounce},
    {"outInBounce", outInBounce}};
  auto it = kNames.find(name);
  return it == kNames.end() ? nullptr : it->second;
}

}  // namespace easing

namespace {
// The index order is shared with goal() and Item::from; changing it in one place would animate one
// property towards another's goal.
double* field(DisplayObject& o, int i) {
  switch (i) {
    case 0: return &o.x;
    case 1: return &o.y;
    case 2: return &o.xScale;
    case 3: return &o.yScale;
    case 4: return &o.rotation;
    default: return &o.alpha;
  }
}
// An empty optional means the transition leaves that property alone.
const std::optional<double>& goal(const TransitionParams& p, int i) {
  switch (i) {
    case 0: return p.x;
    case 1: return p.y;
    case 2: return p.xScale;
    case 3: return p.yScale;
    case 4: return p.rotation;
    default: return p.alpha;
  }
}
}  // namespace

Transitions::Transitions(Loop& loop, std::int64_t frameMs) : loop_(loop), frameMs_(frameMs) {}

// The timer's callback holds this, so it must not outlive the object.
Transitions::~Transitions() {
  if (timer_) loop_.cancel(timer_);
}

// Start values are not read here but in step() once the delay has passed. The item holds its
// target weakly, so a transition does not keep an object alive.
TransitionId Transitions::to(std::shared_ptr<DisplayObject> target, TransitionParams params) {
  TransitionId id = nextId_++;
  items_.push_back(Item{id, target, std::move(params), loop_.nowMs()});
  ensureTimer();
  return id;
}

// One timer serves all items. step() cancels it when the list runs empty, so each new transition
// checks whether it has to be started again.
void Transitions::ensureTimer() {
  if (timer_ && loop_.isActive(timer_)) return;
  timer_ = loop_.timer(frameMs_, [this](const TimerEvent&) { step(); }, 0);
}

// Removes the item without calling onComplete and leaves the target at its current values. The
// other cancels do the same.
void Transitions::cancel(TransitionId id) {
  items_.erase(std::remove_if(items_.begin(), items_.end(), [&](const Item& i) { return i.id == id; }),
               items_.end());
}

// Also sweeps out items whose target is already gone.
void Transitions::cancelTarget(const DisplayObject* target) {
  items_.erase(std::remove_if(items_.begin(), items_.end(),
                              [&](const Item& i) {
                                auto t = i.target.lock();
                                return !t || t.get() == target;
                              }),
               items_.end());
}

void Transitions::cancelTag(const std::string& tag) {
  items_.erase(std::remove_if(items_.begin(), items_.end(), [&](const Item& i) { return i.params.tag == tag; }),
               items_.end());
}

// The timer is left running; the next step() finds the list empty and stops it.
void Transitions::cancelAll() { items_.clear(); }

// True during the delay too, but already false when the transition's own onComplete runs.
bool Transitions::isRunning(TransitionId id) const {
  return std::any_of(items_.begin(), items_.end(), [&](const Item& i) { return i.id == id; });
}

void Transitions::step() {
  std::int64_t now = loop_.nowMs();
  // Work on ids: completions may start or cancel transitions.
  std::vector<TransitionId> ids;
  for (const auto& i : items_) ids.push_back(i.id);
  for (TransitionId id : ids) {
    // Looked up afresh each time, since a completion can change items_ and invalidate iterators.
    // Cancelled ids are skipped, and items added during this step wait for the next.
    auto it = std::find_if(items_.begin(), items_.end(), [&](const Item& i) { return i.id == id; });
    if (it == items_.end()) continue;
    auto target = it->target.lock();
    if (!target) {
      items_.erase(it);
      continue;
    }
    // Time since the delay ended; while negative, the target is untouched. The delay applies once,
    // not before each repeat.
    std::int64_t t = now - it->startMs - it->params.delay;
    if (t < 0) continue;
    // Taken at the first active step, so a delayed transition starts from where earlier ones have
    // left the object.
    if (!it->started) {
      it->started = true;
      for (int f = 0; f < 6; ++f) it->from[f] = *field(*target, f);
    }
    double d = static_cast<double>(std::max<std::int64_t>(0, it->params.time));
    double elapsed = static_cast<double>(t);
    bool forever = it->params.iterations <= 0;
    double runs = forever ? 0 : static_cast<double>(it->params.iterations);
    // With time 200 and 3 iterations, elapsed 450 is 50 into the third run, and 600 or more is the
    // last step. A time of zero or less finishes at once, even when set to repeat forever.
    bool last = d <= 0 || (!forever && elapsed >= d * runs);
    // Within the current run: each run starts again from the start values.
    double tt = last ? d : std::fmod(elapsed, d);
    // The last step writes the goal itself, so the end value is exact whatever the curve returns.
    // If two items animate the same property, the later in the list wins each frame.
    for (int f = 0; f < 6; ++f) {
      const auto& g = goal(it->params, f);
      if (!g) continue;
      *field(*target, f) = last ? *g : it->params.transition(tt, d, it->from[f], *g - it->from[f]);
    }
    if (last) {
      // Moved out before the erase destroys the item. With the item gone first, the callback may
      // start or cancel transitions freely, and the locked target stays alive throughout.
      auto onComplete = std::move(it->params.onComplete);
      items_.erase(it);
      if (onComplete) loop_.invoke([&] { onComplete(*target); });
    }
  }
  // Checked after the completions, so one that starts a new transition keeps the timer going.
  if (items_.empty() && timer_) {
    loop_.cancel(timer_);
    timer_ = 0;
  }
}

}  // namespace engine
