// The shared screen furniture (`VISUAL_HELPER`): backgrounds, the brand logo
// at the top, the black top bar, the back buttons and the footer. Every
// builder inserts what it builds into the scene group it is given (which
// owns it from then on) and keeps nothing itself. Pictures come from the
// region's resources package (ROOT_PATH + "pics/...", in ROOT_DIR).
//
// A back button is a group tagged "back" holding a touch area and the
// button's picture; the screen's handler is the group's touch listener and
// receives every phase with the group as the target (the builders marked
// "release only" call it for the release alone and show the pressed look
// themselves).
#pragma once

#include "engine/display.hpp"
#include "engine/object.hpp"

namespace game {

class VisualHelperApi : public engine::Object {
 public:
  // Full-screen backgrounds, centred, covering the visible area.
  virtual void Add_BG_VorelloGame(engine::Group& group) = 0;
  virtual void Add_BG_Menu(engine::Group& group) = 0;
  virtual void Add_ERROR_BG(engine::Group& group) = 0;
  // The small logo at the top with the black back button.
  virtual void Add_Top_Small_LOGO_noBar(engine::Group& group, engine::TouchListener handler) = 0;
  // A black bar across the top with the logo and the white back button;
  // gives the bar's visible height.
  virtual double Add_Top_Bar_with_LOGO(engine::Group& group, engine::TouchListener handler) = 0;
  virtual void Add_BACK_BTN_Black(engine::Group& group, engine::TouchListener handler) = 0;
  virtual void Add_BACK_BTN_White_Regular(engine::Group& group, engine::TouchListener handler) = 0;
  // Gives the footer's height.
  virtual double Add_Footer(engine::Group& group) = 0;

  // Builders that no screen calls.
  virtual void Add_BG_WaitForResult(engine::Group& group) = 0;
  virtual void Add_BG_Results(engine::Group& group) = 0;
  virtual void Add_BIG_Zelvo_Logo(engine::Group& group) = 0;
  // Gives _Actual_Top plus the bar's height.
  virtual double Add_Top_HIGH_Bar_with_LOGO(engine::Group& group, engine::TouchListener handler) = 0;
  virtual void Add_BACK_BTN_For_BAR(engine::Group& group, engine::TouchListener handler) = 0;  // release only
  virtual void Add_BACK_BTN_White(engine::Group& group, engine::TouchListener handler) = 0;    // release only
};

}  // namespace game
