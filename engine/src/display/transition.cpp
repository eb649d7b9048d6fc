// Transitions stepped on a loop timer at frame rate.
#include "engine/transition.hpp"

#include <algorithm>

namespace engine {

namespace easing {
double linear(double t, double d, double b, double c) { return d <= 0 ? b + c : c * t / d + b; }
double inQuad(double t, double d, double b, double c) {
  if (d <= 0) return b + c;
  t /= d;
  return c * t * t + b;
}
double outQuad(double t, double d, double b, double c) {
  if (d <= 0) return b + c;
  t /= d;
  return -c * t * (t - 2) + b;
}
double inOutQuad(double t, double d, double b, double c) {
  if (d <= 0) return b + c;
  t /= d / 2;
  if (t < 1) return c / 2 * t * t + b;
  t -= 1;
  return -c / 2 * (t * (t - 2) - 1) + b;
}
}  // namespace easing

namespace {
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

Transitions::~Transitions() {
  if (timer_) loop_.cancel(timer_);
}

TransitionId Transitions::to(std::shared_ptr<DisplayObject> target, TransitionParams params) {
  TransitionId id = nextId_++;
  items_.push_back(Item{id, target, std::move(params), loop_.nowMs()});
  ensureTimer();
  return id;
}

void Transitions::ensureTimer() {
  if (timer_ && loop_.isActive(timer_)) return;
  timer_ = loop_.timer(frameMs_, [this](const TimerEvent&) { step(); }, 0);
}

void Transitions::cancel(TransitionId id) {
  items_.erase(std::remove_if(items_.begin(), items_.end(), [&](const Item& i) { return i.id == id; }),
               items_.end());
}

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

void Transitions::cancelAll() { items_.clear(); }

bool Transitions::isRunning(TransitionId id) const {
  return std::any_of(items_.begin(), items_.end(), [&](const Item& i) { return i.id == id; });
}

void Transitions::step() {
  std::int64_t now = loop_.nowMs();
  std::vector<TransitionId> done;
  // Work on ids: completions may start or cancel transitions.
  std::vector<TransitionId> ids;
  for (const auto& i : items_) ids.push_back(i.id);
  for (TransitionId id : ids) {
    auto it = std::find_if(items_.begin(), items_.end(), [&](const Item& i) { return i.id == id; });
    if (it == items_.end()) continue;
    auto target = it->target.lock();
    if (!target) {
      items_.erase(it);
      continue;
    }
    std::int64_t t = now - it->startMs - it->params.delay;
    if (t < 0) continue;
    if (!it->started) {
      it->started = true;
      for (int f = 0; f < 6; ++f) it->from[f] = *field(*target, f);
    }
    double d = static_cast<double>(it->params.time);
    double tt = std::min<double>(static_cast<double>(t), d);
    for (int f = 0; f < 6; ++f) {
      const auto& g = goal(it->params, f);
      if (!g) continue;
      *field(*target, f) = tt >= d ? *g : it->params.transition(tt, d, it->from[f], *g - it->from[f]);
    }
    if (tt >= d) {
      auto onComplete = std::move(it->params.onComplete);
      items_.erase(it);
      if (onComplete) loop_.invoke([&] { onComplete(*target); });
    }
  }
  if (items_.empty() && timer_) {
    loop_.cancel(timer_);
    timer_ = 0;
  }
}

}  // namespace engine
