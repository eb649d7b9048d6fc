// What the game's screens share around their back button: the pressed and
// normal looks of a control, the one touch handler that serves a screen's
// back button, the back action that leaves the game for the main menu, and
// the furniture that carries the button.
#pragma once

#include <functional>
#include <string>

#include "engine/display.hpp"
#include "game/globals.hpp"

namespace game {

// The look of a control under the finger (scale 0.9, opacity 0.5) and its
// normal look (scale 1, opacity 1).
void showPressedLook(engine::DisplayObject& control);
void showNormalLook(engine::DisplayObject& control);

// Go_Back_to_MainMenu: appState becomes APP_STATE_MENU, the game's tick is
// stopped (quit of gameManager) and the main menu comes in with the effect
// (sliding in to the right unless said otherwise) in 400 ms.
void Go_Back_to_MainMenu(Globals& G, const std::string& effect = "slideRight");

// A screen's touch handler for the back button (the group tagged "back"):
// the press takes the touch focus and shows the pressed look; the release
// restores the look, releases the focus and runs onBack; a touch that the
// system cancels only restores the look and releases the focus. Movement
// does nothing. A touch on an object with another tag logs "Unknown TAG".
engine::TouchListener backButtonHandler(engine::Display& display, std::function<void()> onBack);

// What stands at the top of an in-game screen: the small logo with the back
// button, or the back button alone.
enum class GameScreenTop { LogoAndBack, BackOnly };

// The furniture of an in-game screen (VISUAL_HELPER): the game background,
// the top, and the footer; the back button's release runs
// Go_Back_to_MainMenu.
void Add_Game_Screen_Furniture(Globals& G, engine::Group& view, GameScreenTop top);

}  // namespace game
