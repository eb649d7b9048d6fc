// Hit-testing and touch dispatch over the display tree.
#include <algorithm>
#include <cmath>
#include <set>

#include "engine/display.hpp"

namespace engine {

namespace {

// A touch that ends within this distance of its start (canvas units) is a tap.
constexpr double kTapSlop = 20;

// The mask rectangle is centred on the middle of the local bounds, moved by maskX and maskY. An
// image 100 wide at maskScaleX 0.5 gives hw 25, so local.x may lie up to 25 either side. Without
// fabs a mirrored (negative) scale would give a negative half size and reject every point.
bool insideMask(const DisplayObject& o, Point local) {
  if (!o.mask || !o.mask->image) return true;
  Bounds b = o.localBounds();
  double cx = b.empty ? 0 : (b.xMin + b.xMax) / 2, cy = b.empty ? 0 : (b.yMin + b.yMax) / 2;
  double hw = o.mask->image->w * std::fabs(o.maskScaleX) / 2, hh = o.mask->image->h * std::fabs(o.maskScaleY) / 2;
  return std::fabs(local.x - (cx + o.maskX)) <= hw && std::fabs(local.y - (cy + o.maskY)) <= hh;
}

// Carries the transform and the alpha product down the tree. Children are walked last to first, so
// later siblings come earlier in out. Groups are not pushed themselves; propagate reaches them
// through parent().
void collect(const std::shared_ptr<DisplayObject>& obj, const Affine& parentM, double parentAlpha, Point p,
             std::vector<std::shared_ptr<DisplayObject>>& out) {
  if (!obj->isVisible) return;
  Affine m = parentM * obj->localTransform();
  double a = parentAlpha * obj->alpha;
  Point local = m.inverse().apply(p);
  if (obj->isGroup()) {
    auto& g = static_cast<Group&>(*obj);
    // The clip is tested in the group's own space, and a miss drops the whole subtree.
    if (!g.clip().empty && !g.clip().contains(local)) return;
    const auto& kids = g.children();
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) collect(*it, m, a, p, out);
    return;
  }
  if (a <= 0 && !obj->isHitTestable) return;
  if (!obj->hitsLocal(local) || !insideMask(*obj, local)) return;
  out.push_back(obj);
}

}  // namespace

std::vector<std::shared_ptr<DisplayObject>> Display::hitTest(double x, double y) {
  std::vector<std::shared_ptr<DisplayObject>> out;
  collect(root_, Affine{}, 1, Point{x, y}, out);
  return out;
}

Point Display::centerOf(const DisplayObject& obj) {
  Bounds b = obj.contentBounds();
  if (b.empty) return obj.localToContent(0, 0);
  return {(b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2};
}

bool Display::deliver(DisplayObject& obj, TouchEvent& e) {
  bool handled = true;  // a listener that throws ends the event there
  loop_.invoke([&] { handled = obj.handleTouch(e); });
  return handled;
}

// Shares one tried set between all hits, so a common ancestor is asked once. With A ahead of B in
// group G, the order is A, G, G's ancestors, then B.
bool Display::propagate(std::vector<std::shared_ptr<DisplayObject>>& hits, TouchEvent& e,
                        std::shared_ptr<DisplayObject>* taker) {
  std::set<const DisplayObject*> tried;
  for (auto& hit : hits) {
    // Walk up through the parents, holding each so a listener's removals
    // cannot free what is still to be tried.
    std::shared_ptr<DisplayObject> o = hit;
    while (o) {
      if (tried.insert(o.get()).second && o->hasTouchHandler()) {
        e.target = o;
        if (deliver(*o, e)) {
          if (taker) *taker = o;
          return true;
        }
      }
      Group* p = o->parent();
      o = p ? p->weak_from_this().lock() : nullptr;
    }
  }
  return false;
}

void Display::touch(TouchPhase phase, double x, double y, int id) {
  if (phase == TouchPhase::Cancelled) {
    cancelTouch(id);
    return;
  }
  // Saved and put back at the end, so a touch sent from inside a listener does not change which
  // touch setFocus means by a negative id.
  int previous = currentTouch_;
  currentTouch_ = id;
  auto it = touches_.find(id);
  if (phase == TouchPhase::Began || it == touches_.end()) {
    Touch t;
    t.xStart = x;
    t.yStart = y;
    // Began on an id still in the map replaces its record, dropping the old focus, taker and
    // distance.
    it = touches_.insert_or_assign(id, t).first;
  }
  Touch& t = it->second;
  t.x = x;
  t.y = y;
  // Keeps the farthest distance reached: a finger that strays 30 units and returns is no longer a
  // tap.
  t.maxDistance = std::max(t.maxDistance, std::hypot(x - t.xStart, y - t.yStart));
  TouchEvent e;
  e.phase = phase;
  e.x = x;
  e.y = y;
  e.xStart = t.xStart;
  e.yStart = t.yStart;
  e.id = id;
  e.time = loop_.nowMs();
  // Decided before delivery, because a listener may cancel this touch and erase the record t
  // refers to. The lookup by id further down has the same reason.
  bool tap = phase == TouchPhase::Ended && t.maxDistance <= kTapSlop;
  if (auto f = t.focus.lock()) {
    e.target = f;
    deliver(*f, e);
  } else {
    auto hits = hitTest(x, y);
    std::shared_ptr<DisplayObject> taker;
    propagate(hits, e, &taker);
    if (phase == TouchPhase::Began && taker) {
      if (auto again = touches_.find(id); again != touches_.end()) again->second.taker = taker;
    }
  }
  if (phase == TouchPhase::Ended) {
    touches_.erase(id);  // its focus ends with it
    if (tap) deliverTap(x, y);
  }
  currentTouch_ = previous;
}

// Tells the focus holder, or else the object that took Began. An unknown id, or a touch with
// neither left alive, ends silently.
void Display::cancelTouch(int id) {
  auto it = touches_.find(id);
  if (it == touches_.end()) return;
  // Copied and erased before the listener runs, so cancelling the same id from there finds
  // nothing.
  Touch t = it->second;
  touches_.erase(it);
  auto target = t.focus.lock();
  if (!target) target = t.taker.lock();
  if (!target) return;
  TouchEvent e;
  e.phase = TouchPhase::Cancelled;
  e.x = t.x;
  e.y = t.y;
  e.xStart = t.xStart;
  e.yStart = t.yStart;
  e.id = id;
  e.time = loop_.nowMs();
  e.target = target;
  int previous = currentTouch_;
  currentTouch_ = id;
  deliver(*target, e);
  currentTouch_ = previous;
}

void Display::deliverTap(double x, double y) {
  std::set<const DisplayObject*> tried;
  for (auto& hit : hitTest(x, y)) {
    std::shared_ptr<DisplayObject> o = hit;
    while (o) {
      if (tried.insert(o.get()).second && o->tapListener) {
        TapEvent e{x, y, 1, o};
        // A copy, so the listener can replace or clear tapListener while it is running.
        auto fn = o->tapListener;
        bool handled = true;
        loop_.invoke([&] { handled = fn(e); });
        if (handled) return;
      }
      Group* p = o->parent();
      o = p ? p->weak_from_this().lock() : nullptr;
    }
  }
}

// A negative id means the touch now being dispatched, and a null obj releases the focus. The hold
// is weak: once the object is freed, the touch goes back to hit-testing.
void Display::setFocus(DisplayObject* obj, int id) {
  if (id < 0) id = currentTouch_;
  auto it = touches_.find(id);
  if (!obj) {
    if (it != touches_.end()) it->second.focus.reset();
    return;
  }
  if (it == touches_.end()) return;  // no such touch: nothing to hold
  it->second.focus = obj->weak_from_this();
}

// The returned pointer owns nothing, so it is good only while something else holds the object.
DisplayObject* Display::focus(int id) const {
  auto it = touches_.find(id);
  if (it == touches_.end()) return nullptr;
  return it->second.focus.lock().get();
}

}  // namespace engine
