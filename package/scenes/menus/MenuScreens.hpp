// What the screens around the main menu share (the closed-doors, main-menu,
// login and high-scores screens): the touch handling of a control, the
// analytics event, the sign-in failure alert with its retry, the game's
// start and the screen modules they load afresh.
#pragma once

#include "common/Analytics.hpp"

#include <functional>
#include <memory>
#include <string>

#include "engine/display.hpp"
#include "game/globals.hpp"

namespace game {
class FileHandlerApi;
class JsonManagerApi;
}  // namespace game

namespace menus {

// How a control looks under the finger and when it is let go.
struct ControlLooks {
  std::function<void(engine::DisplayObject&)> pressed;
  std::function<void(engine::DisplayObject&)> normal;
};

// Scale 0.9 and opacity 0.5 under the finger; scale 1 and opacity 1 else.
ControlLooks backButtonLooks();

// One phase of a touch on a control: the press takes the touch focus and
// shows the pressed look; the release shows the normal look, releases the
// focus and runs onRelease with the control; a touch that the system
// cancels only shows the normal look and releases the focus; movement does
// nothing. The touch is always taken.
bool touchControl(engine::Display& display, engine::TouchEvent& e, const ControlLooks& looks,
                  const std::function<void(engine::DisplayObject& control)>& onRelease);

// Routes to a screen path with an effect of `ms` milliseconds.
void route(Globals& G, const std::string& path, const std::string& effect, std::int64_t ms = 400);

// START_Game: the device stays awake, the activity indicator goes on and
// gameManager starts the game, which routes to its first screen itself.
void START_Game(Globals& G);

// SHOW_facebook_login_failed_MSG: the activity indicator goes off and the
// alert of Facebook_Login_Failed_Msg asks; its first button only closes
// it, its second (RETRY_LOGIN) signs out and then in again, with onSuccess,
// and any failure on the way asks again.
void SHOW_facebook_login_failed_MSG(Globals& G, std::function<void()> onSuccess);

// Fresh instances of the modules the screens load themselves; nullptr
// (logged) when the package lacks the script.
std::shared_ptr<game::FileHandlerApi> loadFileHandler(Globals& G);
std::shared_ptr<game::JsonManagerApi> loadJsonManager(Globals& G);

}  // namespace menus

namespace menus {

// Where the high-scores screen takes its game-server client for a request:
// a fresh jsonManager by default; tests give their own.
class ScoreClientHook {
 public:
  virtual ~ScoreClientHook() = default;
  std::function<std::shared_ptr<game::JsonManagerApi>()> scoreClient;
};

}  // namespace menus
