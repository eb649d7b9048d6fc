// The splash: launch picture, logo, spinner, progress frame and fill bar.
#include "splash.hpp"

#include "config.hpp"

namespace app {

Splash::Splash(engine::Display& display, engine::Transitions& transitions) : transitions_(transitions) {
  const engine::VisibleArea& area = display.visibleArea();
  const double cx = config::kContentWidth / 2, cy = config::kContentHeight / 2;
  group_ = engine::newGroup(display.stage().get());
  if (auto launch = display.newImage(group_.get(), "Launch@2x.png", engine::BaseDir::Resource)) {
    launch->x = cx;
    launch->y = cy;
    launch->width = area.width;
    launch->height = area.height;
  }
  if (auto logo = display.newImage(group_.get(), "LOGO_Zelvo.png", engine::BaseDir::Resource)) {
    logo->x = cx;
    logo->y = cy;
    logo->width = logo->height = area.width * 700 / 1080;
  }
  if (auto spinner = display.newImage(group_.get(), "spinner.png", engine::BaseDir::Resource)) {
    spinner->x = cx;
    spinner->y = cy + 600;
    engine::TransitionParams turn;
    turn.rotation = 360;
    turn.time = 600;
    turn.iterations = 0;
    trans_ = transitions_.to(spinner, turn);
  }
  const double frameW = config::kContentWidth / 2, frameH = config::kContentWidth / 12;
  const double frameBottom = area.bottom - 60, frameLeft = cx - frameW / 2;
  auto frame = engine::newRect(group_.get(), cx, frameBottom - frameH / 2, frameW, frameH);
  frame->fill = {0, 0, 0, 0};
  frame->stroke = {0, 0, 0, 1};
  frame->strokeWidth = 10;
  tag_ = frameW - 35;
  fillBar_ = engine::newRect(group_.get(), 0, 0, 0, frameH - 35);
  fillBar_->anchorX = 0;
  fillBar_->anchorY = 1;
  fillBar_->x = frameLeft + 20;
  fillBar_->y = frameBottom - 10;
  fillBar_->fill = {0, 0, 0, 1};
}

Splash::~Splash() { REMOVE_SPLASH(); }

void Splash::FILL_PROGRESS_BAR() {
  ++steps_;
  if (!fillBar_ || steps_ > game::kProgressSteps) return;
  fillBar_->width = tag_ / game::kProgressSteps * steps_;
}

void Splash::REMOVE_SPLASH() {
  if (!group_) return;
  if (trans_) transitions_.cancel(trans_);
  trans_ = 0;
  group_->removeSelf();
  group_.reset();
  fillBar_.reset();
}

}  // namespace app
