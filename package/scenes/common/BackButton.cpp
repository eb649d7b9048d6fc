// The back button's looks, touch handler and back action.
#include "common/BackButton.hpp"

#include <utility>

#include "engine/log.hpp"
#include "engine/scene.hpp"
#include "game/modules/SceneRouter.hpp"
#include "game/modules/Visual_Helper.hpp"
#include "game/modules/gameManager.hpp"

namespace game {

void showPressedLook(engine::DisplayObject& control) {
  control.xScale = control.yScale = 0.9;
  control.alpha = 0.5;
}

// Both looks set absolute values and remember nothing, so they suit controls built at scale 1. One
// built at 1.5 would come back from a press at 1.
void showNormalLook(engine::DisplayObject& control) {
  control.xScale = control.yScale = 1;
  control.alpha = 1;
}

// The tick is stopped before the transition is requested. Without a gameManager the routing still
// happens.
void Go_Back_to_MainMenu(Globals& G, const std::string& effect) {
  G.appState = APP_STATE_MENU;
  if (G.gameManager) G.gameManager->quit();
  engine::SceneOptions o;
  o.effect = effect;
  o.time = 400;
  G.SceneRouter->gotoScene("scenes/newMainMenu", o);
}

engine::TouchListener backButtonHandler(engine::Display& display, std::function<void()> onBack) {
  // The listener keeps a reference to display and owns onBack, so the display must outlive the
  // control it is attached to.
  return [&display, onBack = std::move(onBack)](engine::TouchEvent& e) {
    if (!e.target) return false;
    engine::DisplayObject& target = *e.target;
    // The tag is checked before the phase, so an object with another tag never takes the focus or
    // changes its look, yet its touch still counts as handled.
    if (target.tag != engine::Tag("back")) {
      engine::log("Unknown TAG");
      return true;
    }
    switch (e.phase) {
      case engine::TouchPhase::Began:
        display.setFocus(&target);
        showPressedLook(target);
        break;
      case engine::TouchPhase::Ended:
        // Look and focus are put right before onBack runs, because the action may leave the
        // screen; the target is not used after it.
        showNormalLook(target);
        display.setFocus(nullptr);
        onBack();
        break;
      case engine::TouchPhase::Cancelled:
        showNormalLook(target);
        display.setFocus(nullptr);
        break;
      case engine::TouchPhase::Moved:
        break;
    }
    return true;
  };
}

void Add_Game_Screen_Furniture(Globals& G, engine::Group& view, GameScreenTop top) {
  auto& furniture = *G.VISUAL_HELPER;
  furniture.Add_BG_VorelloGame(view);
  // The button's handler holds G by reference, and whichever branch below runs takes the handler
  // over.
  auto onBack = backButtonHandler(*G.svc.display, [&G] { Go_Back_to_MainMenu(G); });
  if (top == GameScreenTop::LogoAndBack)
    furniture.Add_Top_Small_LOGO_noBar(view, std::move(onBack));
  else
    furniture.Add_BACK_BTN_Black(view, std::move(onBack));
  furniture.Add_Footer(view);
}

}  // namespace game
