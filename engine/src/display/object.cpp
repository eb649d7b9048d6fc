// Display objects and groups: geometry, transforms, z-order, tear-down.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "engine/display.hpp"

namespace engine {

// The first point sets both corners. Without that, the stored coordinates of an empty box would
// count as a point and stretch the result.
void Bounds::add(Point p) {
  if (empty) {
    xMin = xMax = p.x;
    yMin = yMax = p.y;
    empty = false;
    return;
  }
  xMin = std::min(xMin, p.x);
  xMax = std::max(xMax, p.x);
  yMin = std::min(yMin, p.y);
  yMax = std::max(yMax, p.y);
}

void Bounds::add(const Bounds& b) {
  if (b.empty) return;
  add(Point{b.xMin, b.yMin});
  add(Point{b.xMax, b.yMax});
}

// The product applies o first and this transform second. A point maps to x' = a*x + c*y + tx and
// y' = b*x + d*y + ty, so swapping the operands gives a different result.
Affine Affine::operator*(const Affine& o) const {
  return {a * o.a + c * o.b, b * o.a + d * o.b, a * o.c + c * o.d, b * o.c + d * o.d, a * o.tx + c * o.ty + tx,
          b * o.tx + d * o.ty + ty};
}

Affine Affine::inverse() const {
  double det = a * d - b * c;
  if (det == 0) return {0, 0, 0, 0, 0, 0};  // a collapsed object hits nothing
  double ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
  // The inverse must undo the translation in the already inverted axes. For scale 2 and tx 10, ia
  // is 0.5 and the new tx is -5, so 14 maps back to 2.
  return {ia, ib, ic, id, -(ia * tx + ic * ty), -(ib * tx + id * ty)};
}

// All four corners are needed, since after a rotation any of them can be the extreme one. The
// result is the upright box around the turned one: a centred 2 x 2 box turned by 45 degrees comes
// out about 2.83 wide.
Bounds Affine::apply(const Bounds& box) const {
  Bounds out;
  if (box.empty) return out;
  out.add(apply(Point{box.xMin, box.yMin}));
  out.add(apply(Point{box.xMax, box.yMin}));
  out.add(apply(Point{box.xMin, box.yMax}));
  out.add(apply(Point{box.xMax, box.yMax}));
  return out;
}

const std::string& Tag::text() const {
  // Static, so the returned reference stays valid for tags that hold no text.
  static const std::string kEmpty;
  return isText() ? std::get<std::string>(v_) : kEmpty;
}

std::string Tag::toString() const {
  if (isText()) return std::get<std::string>(v_);
  if (!isNumber()) return "";
  double n = std::get<double>(v_);
  // Whole numbers print without decimals, 3.0 as "3". The limit keeps the cast within long long
  // and also turns away infinity, which equals its own floor.
  if (n == std::floor(n) && std::fabs(n) < 1e15) return std::to_string(static_cast<long long>(n));
  std::string s = std::to_string(n);
  while (!s.empty() && s.back() == '0') s.pop_back();
  return s;
}

// Negative sizes become 0, and the pixels start out fully transparent. Ids come from one atomic
// counter that starts at 1, which leaves 0 free for an image without a pixmap in Image::hashInto.
std::shared_ptr<Pixmap> Pixmap::make(int w, int h) {
  static std::atomic<std::uint64_t> next{1};
  auto p = std::make_shared<Pixmap>();
  p->w = std::max(0, w);
  p->h = std::max(0, h);
  p->rgba.assign(static_cast<std::size_t>(p->w) * static_cast<std::size_t>(p->h) * 4, 0);
  p->id = next++;
  return p;
}

// Hashes the exact bit pattern, so 0.0 and -0.0 count as different although they compare equal.
void Hasher::add(double v) {
  std::uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  add(bits);
}

void Hasher::add(std::string_view s) {
  // The length goes in first so that neighbouring strings cannot run together: "ab" then "c"
  // hashes other bytes than "a" then "bc".
  add(static_cast<std::uint64_t>(s.size()));
  for (unsigned char ch : s) h_ = (h_ ^ ch) * 0x100000001b3ull;
}

void Hasher::add(const Color& c) {
  add(c.r);
  add(c.g);
  add(c.b);
  add(c.a);
}

const char* touchPhaseName(TouchPhase phase) {
  switch (phase) {
    case TouchPhase::Began: return "began";
    case TouchPhase::Moved: return "moved";
    case TouchPhase::Ended: return "ended";
    case TouchPhase::Cancelled: return "cancelled";
  }
  return "?";
}

// --- DisplayObject ---

DisplayObject::~DisplayObject() = default;

// Detaches the object and also strips its listeners and mask, even when the caller still holds it.
// To move an object to another group, use Group::insert, which leaves those in place.
void DisplayObject::removeSelf() {
  auto keep = weak_from_this().lock();  // the parent may hold the last reference
  if (parent_) parent_->remove(this);
  teardown();
}

void DisplayObject::teardown() {
  touchListener = nullptr;
  tapListener = nullptr;
  mask.reset();
}

void DisplayObject::toFront() {
  if (parent_) parent_->toFront(this);
}

void DisplayObject::toBack() {
  if (parent_) parent_->toBack(this);
}

Bounds DisplayObject::localBounds() const { return {}; }

bool DisplayObject::hitsLocal(Point p) const { return localBounds().contains(p); }

// Scales first, then rotates, then moves to x, y. With rotation 90 and xScale 2, local (1, 0) ends
// up at (x, y + 2), up to rounding.
Affine DisplayObject::localTransform() const {
  double r = rotation * M_PI / 180.0;
  double cs = std::cos(r), sn = std::sin(r);
  if (rotation == 0) {
    cs = 1;
    sn = 0;
  }
  return {cs * xScale, sn * xScale, -sn * yScale, cs * yScale, x, y};
}

Affine DisplayObject::contentTransform() const {
  Affine m = localTransform();
  // Walks outward from the nearest parent, multiplying each on the left, so the object's own
  // transform is applied first and the outermost one last.
  for (const DisplayObject* p = parent_; p; p = p->parent_) m = p->localTransform() * m;
  return m;
}

Bounds DisplayObject::contentBounds() const { return contentTransform().apply(localBounds()); }

double DisplayObject::contentWidth() const {
  Affine m = contentTransform();
  // Without rotation the width follows from the scale alone: width 50 at scale -2 gives 100. Going
  // through the box would add the position to both edges and subtract it again, which can cost
  // precision.
  if (m.b == 0 && m.c == 0) return std::fabs(m.a) * localBounds().width();
  return m.apply(localBounds()).width();
}

double DisplayObject::contentHeight() const {
  Affine m = contentTransform();
  if (m.b == 0 && m.c == 0) return std::fabs(m.d) * localBounds().height();
  return m.apply(localBounds()).height();
}

Point DisplayObject::localToContent(double lx, double ly) const { return contentTransform().apply(Point{lx, ly}); }

Point DisplayObject::contentToLocal(double cx, double cy) const {
  return contentTransform().inverse().apply(Point{cx, cy});
}

void DisplayObject::hashInto(Hasher& h) const {
  h.add(static_cast<std::uint64_t>(drawKind()));
  h.add(static_cast<std::uint64_t>(isVisible));
  // A hidden object contributes only its kind and the flag, so changes made while it is hidden
  // leave the signature alone. Overrides call this first and must repeat the check before adding
  // their own fields.
  if (!isVisible) return;
  h.add(x);
  h.add(y);
  h.add(xScale);
  h.add(yScale);
  h.add(rotation);
  h.add(alpha);
  h.add(anchorX);
  h.add(anchorY);
  // Mask offsets and scales count only while there is a mask picture to apply them to.
  if (mask && mask->image) {
    h.add(mask->image->id);
    h.add(maskX);
    h.add(maskY);
    h.add(maskScaleX);
    h.add(maskScaleY);
  }
}

// --- Group ---

Group::~Group() {
  for (auto& c : children_) c->parent_ = nullptr;
}

void Group::insert(std::shared_ptr<DisplayObject> child) { insert(children_.size(), std::move(child)); }

void Group::insert(std::size_t index, std::shared_ptr<DisplayObject> child) {
  if (!child || child.get() == this) return;
  // The walk starts at this group and climbs to the root. A loop in the tree would keep its groups
  // alive through each other and make the parent walk in contentTransform endless.
  for (const DisplayObject* p = this; p; p = p->parent_)
    if (p == child.get()) return;  // a group never goes inside itself
  auto keep = child;  // removal from the old parent must not free it
  if (child->parent_) child->parent_->remove(child.get());
  child->parent_ = this;
  index = std::min(index, children_.size());
  children_.insert(children_.begin() + static_cast<std::ptrdiff_t>(index), std::move(child));
}

void Group::remove(DisplayObject* child) {
  auto it = std::find_if(children_.begin(), children_.end(), [&](const auto& c) { return c.get() == child; });
  if (it == children_.end()) return;
  (*it)->parent_ = nullptr;
  children_.erase(it);
}

// Only detaches the children; unlike teardown, it leaves their listeners and masks untouched.
void Group::removeAll() {
  for (auto& c : children_) c->parent_ = nullptr;
  children_.clear();
}

void Group::toFront(DisplayObject* child) {
  auto it = std::find_if(children_.begin(), children_.end(), [&](const auto& c) { return c.get() == child; });
  if (it == children_.end()) return;
  auto keep = *it;
  children_.erase(it);
  children_.push_back(std::move(keep));
}

void Group::toBack(DisplayObject* child) {
  auto it = std::find_if(children_.begin(), children_.end(), [&](const auto& c) { return c.get() == child; });
  if (it == children_.end()) return;
  auto keep = *it;
  children_.erase(it);
  children_.insert(children_.begin(), std::move(keep));
}

void Group::teardown() {
  // The list is moved out first because dropping a listener can destroy whatever it captured, and
  // code run by that must not alter the list being walked.
  auto children = std::move(children_);
  children_.clear();
  for (auto& c : children) {
    c->parent_ = nullptr;
    c->teardown();
  }
  DisplayObject::teardown();
}

// Union of the child boxes in the group's own coordinates. Hidden children count too, the clip is
// not applied, and a group without children has an empty box.
Bounds Group::localBounds() const {
  Bounds b;
  for (const auto& c : children_) b.add(c->localTransform().apply(c->localBounds()));
  return b;
}

void Group::hashInto(Hasher& h) const {
  DisplayObject::hashInto(h);
  if (!isVisible) return;
  if (!clip_.empty) {
    h.add(clip_.xMin);
    h.add(clip_.yMin);
    h.add(clip_.xMax);
    h.add(clip_.yMax);
  }
  // The count separates nesting levels: a group holding A and B hashes differently from one
  // holding A followed by a sibling B.
  h.add(static_cast<std::uint64_t>(children_.size()));
  for (const auto& c : children_) c->hashInto(h);
}

std::shared_ptr<Group> newGroup(Group* parent) {
  auto g = std::make_shared<Group>();
  if (parent) parent->insert(g);
  return g;
}

}  // namespace engine
