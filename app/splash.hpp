// The launcher's splash over the whole screen.
#pragma once

#include <memory>

#include "engine/display.hpp"
#include "engine/transition.hpp"
#include "game/startup.hpp"

namespace app {

class Splash final : public game::SplashApi {
 public:
  Splash(engine::Display& display, engine::Transitions& transitions);
  ~Splash() override;

  void FILL_PROGRESS_BAR() override;
  void REMOVE_SPLASH() override;
  int stepsTaken() const override { return steps_; }
  double fillWidth() const override { return fillBar_ ? fillBar_->width : 0; }

  engine::Group* group() const { return group_.get(); }
  std::shared_ptr<engine::Rect> fillBar() const { return fillBar_; }
  double fullWidth() const { return tag_; }

 private:
  engine::Transitions& transitions_;
  std::shared_ptr<engine::Group> group_;
  std::shared_ptr<engine::Rect> fillBar_;  // "Fill Bar"
  engine::TransitionId trans_ = 0;         // the spinner's rotation
  double tag_ = 0;                         // the fill bar's full width
  int steps_ = 0;
};

}  // namespace app
