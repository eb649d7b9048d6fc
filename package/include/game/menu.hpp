// The main menu's hook that other screens call: the settings overlay puts
// the menu into its guest view after a sign-out. The menu's scene object
// implements it beside engine::Scene; callers find it with
// dynamic_pointer_cast on SceneRouter->getScene("scenes/newMainMenu").
#pragma once

namespace game {

class MainMenuScreen {
 public:
  virtual ~MainMenuScreen() = default;
  // Shows the sign-in button; hides the greeting, the high-scores button
  // and the settings icon.
  virtual void SWITCH_to_GUEST_View() = 0;
};

}  // namespace game
