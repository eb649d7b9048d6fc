// Scroll views: a clipped box whose content follows the finger and moves to
// a position on request.
#include <algorithm>

#include "engine/widget.hpp"
#include "scroll_box.hpp"

namespace engine {

namespace detail {

// Builds the clipped box on which both kinds of view stand, and scrolls a scroll view by moving
// its content group under that clip. At 0, 0 the content shows its start; scrolling on makes its x
// or y negative. A drag is worked out from the content position saved when the touch began, and
// both a touch and scrollToPosition first cancel a running transition, so that two movements do
// not compete.
std::shared_ptr<Group> buildScrollBox(Group& view, double left, double top, double width, double height,
                                      const Color& background, bool hideBackground) {
  view.x = left;
  view.y = top;
  auto bg = newRect(&view, width / 2, height / 2, width, height);
  bg->fill = background;
  if (hideBackground) bg->alpha = 0;
  bg->isHitTestable = true;  // the empty parts of the view take touches too
  Bounds clip;
  clip.add(Point{0, 0});
  clip.add(Point{width, height});
  view.setClip(clip);
  return newGroup(&view);
}

}  // namespace detail

ScrollView::ScrollView(Guarded<NativeUi> ui, const ScrollViewOptions& options)
    : ui_(std::move(ui)), options_(options) {
  content_ = detail::buildScrollBox(*this, options.left, options.top, options.width, options.height,
                                    options.backgroundColor, options.hideBackground);
}

// A scrolling size of 0 or less falls back to the box's own size, which leaves no room to drag on
// that axis.
double ScrollView::scrollWidth() const { return options_.scrollWidth > 0 ? options_.scrollWidth : options_.width; }

double ScrollView::scrollHeight() const {
  return options_.scrollHeight > 0 ? options_.scrollHeight : options_.height;
}

void ScrollView::scrollToPosition(std::optional<double> toX, std::optional<double> toY, std::int64_t timeMs,
                                  std::function<void()> onComplete) {
  auto* ui = ui_.get();
  if (!ui) return;
  Transitions& tr = ui->transitions();
  tr.cancelTarget(content_.get());
  if (timeMs <= 0) {
    if (toX) content_->x = *toX;
    if (toY) content_->y = *toY;
    // Posted even for an immediate move, so the callback does not run inside the caller's own
    // call.
    if (onComplete) ui->loop().post(std::move(onComplete));
    return;
  }
  TransitionParams p;
  p.x = toX;
  p.y = toY;
  p.time = timeMs;
  p.transition = easing::outQuad;
  if (onComplete) p.onComplete = [onComplete](DisplayObject&) { onComplete(); };
  tr.to(content_, std::move(p));
}

void ScrollView::teardown() {
  // The listener may hold a reference to this view; letting go of it breaks such a cycle.
  options_.listener = nullptr;
  Group::teardown();
}

bool ScrollView::handleTouch(TouchEvent& e) {
  auto* ui = ui_.get();
  if (!ui) return true;
  // Both points are taken into the view's own coordinates, so their difference is in the units of
  // the content's position.
  Point at = contentToLocal(e.x, e.y), start = contentToLocal(e.xStart, e.yStart);
  if (e.phase == TouchPhase::Began) {
    ui->display().setFocus(this, e.id);
    ui->transitions().cancelTarget(content_.get());
    dragStart_ = {content_->x, content_->y};
  } else if (e.phase == TouchPhase::Moved) {
    // No bounce: the content stays within its scrolling size.
    if (!options_.horizontalScrollDisabled)
      content_->x = std::clamp(dragStart_.x + at.x - start.x, std::min(0.0, options_.width - scrollWidth()), 0.0);
    // With a box 400 high and content of 1000 the range is -600 to 0: a start at -100 and a finger
    // 50 further up give -150. For content shorter than the box, min makes the range 0 to 0 and
    // keeps the bounds in the order clamp requires.
    if (!options_.verticalScrollDisabled)
      content_->y = std::clamp(dragStart_.y + at.y - start.y, std::min(0.0, options_.height - scrollHeight()), 0.0);
  }
  if (auto fn = options_.listener) {
    ScrollEvent ev{e.phase, e.x, e.y, e.xStart, e.yStart, std::static_pointer_cast<ScrollView>(shared_from_this())};
    fn(ev);
  }
  return true;
}

}  // namespace engine
