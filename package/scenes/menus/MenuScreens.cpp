// The shared parts of the menu screens.
#include "menus/MenuScreens.hpp"

#include <utility>

#include "engine/device.hpp"
#include "engine/log.hpp"
#include "engine/scene.hpp"
#include "engine/ui.hpp"
#include "game/StringTable.hpp"
#include "game/deploy.hpp"
#include "game/modules/SceneRouter.hpp"
#include "game/modules/USER_Handler.hpp"
#include "game/modules/fileHandler.hpp"
#include "game/modules/gameManager.hpp"
#include "game/modules/jsonManager.hpp"

namespace menus {

ControlLooks backButtonLooks() {
  return {
      [](engine::DisplayObject& o) {
        o.xScale = o.yScale = 0.9;
        o.alpha = 0.5;
      },
      [](engine::DisplayObject& o) {
        o.xScale = o.yScale = 1;
        o.alpha = 1;
      },
  };
}

// Either look may be empty, and the control then keeps its appearance; the login screen passes
// empty looks for its back button. A touch without a target is taken and nothing else happens.
bool touchControl(engine::Display& display, engine::TouchEvent& e, const ControlLooks& looks,
                  const std::function<void(engine::DisplayObject& control)>& onRelease) {
  if (!e.target) return true;
  auto control = e.target;  // kept while the action runs: it may remove the control
  switch (e.phase) {
    case engine::TouchPhase::Began:
      display.setFocus(control.get());
      if (looks.pressed) looks.pressed(*control);
      break;
    case engine::TouchPhase::Ended:
      // The look is restored and the focus released before onRelease, since the action may switch
      // screens or remove the control.
      if (looks.normal) looks.normal(*control);
      display.setFocus(nullptr);
      if (onRelease) onRelease(*control);
      break;
    case engine::TouchPhase::Cancelled:
      if (looks.normal) looks.normal(*control);
      display.setFocus(nullptr);
      break;
    case engine::TouchPhase::Moved:
      break;
  }
  return true;
}

void route(Globals& G, const std::string& path, const std::string& effect, std::int64_t ms) {
  engine::SceneOptions o;
  o.effect = effect;
  o.time = ms;
  G.SceneRouter->gotoScene(path, o);
}

void START_Game(Globals& G) {
  if (G.svc.device) G.svc.device->setIdleTimer(false);
  // The indicator stays on after this function returns; the main menu and the login screen turn it
  // off as they start to hide.
  if (G.svc.ui) G.svc.ui->setActivityIndicator(true);
  if (G.gameManager) G.gameManager->init();
}

namespace {

// The sign-in starts only from the sign-out's success step. If either one fails, the alert comes
// back with the same onSuccess, so another round needs another press by the player.
void retryLogin(Globals& G, std::function<void()> onSuccess) {
  auto again = [&G, onSuccess] { SHOW_facebook_login_failed_MSG(G, onSuccess); };
  if (!G.USER) return again();
  G.USER->LOG_OUT(
      [&G, onSuccess, again] {
        // USER is tested again because this step runs from a callback, apart from the test above.
        if (G.USER) G.USER->LOGIN(onSuccess, again);
      },
      again);
}

}  // namespace

void SHOW_facebook_login_failed_MSG(Globals& G, std::function<void()> onSuccess) {
  // This comes before the early return, so the indicator goes off even when no alert can be shown.
  // In that case onSuccess is dropped.
  if (G.svc.ui) G.svc.ui->setActivityIndicator(false);
  if (!G.svc.ui || !G.STRINGS) return;
  const auto& S = *G.STRINGS;
  const std::string key = "Facebook_Login_Failed_Msg";
  G.svc.ui->showAlert(S.text(key, "title"), S.text(key, "body"), {S.text(key, "btn"), S.text(key, "btn2")},
                      [&G, onSuccess = std::move(onSuccess)](const engine::AlertEvent& e) {
                        // Button indexes count from 1, so 2 is the text of btn2. Any other button
                        // or action ends here without running onSuccess.
                        if (e.action == "clicked" && e.index == 2) retryLogin(G, onSuccess);
                      });
}

namespace {
// Runs the module's script and casts the object it returns to Api. A script that throws
// ScriptError and one that returns an object of another type both end as a log line and nullptr,
// so callers must test the result.
template <class Api>
std::shared_ptr<Api> loadModule(Globals& G, const std::string& name) {
  // For the name "fileHandler" this is ROOT_PATH, then "modules/fileHandler", then SCRIPT_EXT.
  const std::string file = G.ROOT_PATH + "modules/" + name + SCRIPT_EXT;
  try {
    auto module = std::dynamic_pointer_cast<Api>(G.deploy->runScript(file, G.ROOT_DIR));
    if (!module) engine::log(file + " gave no " + name);
    return module;
  } catch (const game::ScriptError& e) {
    engine::log(std::string("Cannot run ") + file + ": " + e.what());
    return nullptr;
  }
}
}  // namespace

std::shared_ptr<game::FileHandlerApi> loadFileHandler(Globals& G) {
  return loadModule<game::FileHandlerApi>(G, "fileHandler");
}
std::shared_ptr<game::JsonManagerApi> loadJsonManager(Globals& G) {
  return loadModule<game::JsonManagerApi>(G, "jsonManager");
}

}  // namespace menus
