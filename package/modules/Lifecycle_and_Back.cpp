// "modules/Lifecycle_and_Back": the app's suspension and resumption during a
// game and the back key, for the whole app. Running the script registers a
// system-event and a key listener on the device, which stay for the life of
// the process (the host clears them when it goes), and returns nothing.
//
// A suspension during a game saves the running score with the game id in
// "tempScore.txt" of the temporary folder; the resumption restores it when
// the id is the running game's, deletes the file and has the game set up
// again from the server time. A fresh file-helper instance serves each
// suspension and resumption.
//
// The back key acts only on the platform named by the setting
// "lifecycle.backKeyPlatform" ("Android" when unset; the desktop's settings
// name its own platform, where Escape is the back key): it quits a running
// game to the main menu, returns to the main menu from any other screen and
// closes the app from the main menu.
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/device.hpp"
#include "engine/log.hpp"
#include "engine/scene.hpp"
#include "engine/settings.hpp"
#include "game/deploy.hpp"
#include "game/globals.hpp"
#include "game/modules/SceneRouter.hpp"
#include "game/modules/fileHandler.hpp"
#include "game/modules/gameManager.hpp"
#include "game/script.hpp"

namespace {

constexpr const char* kSavedGameFile = "tempScore.txt";
constexpr const char* kMainMenu = "scenes/newMainMenu";
constexpr engine::BaseDir kTemp = engine::BaseDir::Temporary;

std::string idText(const std::optional<double>& id) { return id ? numberText(*id) : "nil"; }

// The handlers; one is made per run of the script and lives in the
// device's listeners.
class LifecycleAndBack {
 public:
  explicit LifecycleAndBack(Globals& G)
      : G_(G),
        backKeyPlatform_(G.svc.settings ? G.svc.settings->getString("lifecycle.backKeyPlatform", "Android")
                                        : std::string("Android")) {}

  void onSystemEvent(const engine::SystemEvent& event) {
    switch (event.type) {
      case engine::SystemEventType::Suspend: onSuspend(); break;
      case engine::SystemEventType::Resume: onResume(); break;
      default: break;  // start, exit, open
    }
  }

  bool onKeyEvent(const engine::KeyEvent& event) {
    engine::log("Key '" + event.keyName + "' was pressed " + event.phase);
    if (event.keyName != "back" || event.phase != "up") return false;
    if (!G_.svc.device || G_.svc.device->platformName() != backKeyPlatform_) return false;
    std::optional<std::string> current;
    if (G_.SceneRouter) current = G_.SceneRouter->getSceneName("current");
    engine::log("Current scene: " + current.value_or("nil"));
    if (G_.appState != game::APP_STATE_MENU) {
      G_.appState = game::APP_STATE_MENU;
      if (G_.gameManager) G_.gameManager->quit();
      toMainMenu();
    } else if (current && *current != kMainMenu) {
      toMainMenu();
    } else if (current) {
      G_.svc.device->requestExit();
    } else {
      engine::log("ERROR: Unknown state where the back key came with no current screen");
    }
    return true;
  }

 private:
  void onSuspend() {
    const std::optional<double> id = G_.gameManager ? G_.gameManager->getGameID() : std::nullopt;
    if (G_.appState == game::APP_STATE_GAME && G_.gameManager) {
      G_.gameManager->onSuspend();
      auto files = fileHandler();
      if (id) {
        nlohmann::json saved = {{"id", *id}, {"score", scoreText(G_.userMainScore)}};
        files->writeTableToFile(saved, kSavedGameFile, kTemp);
      } else if (files->checkIfFileExists(kSavedGameFile, kTemp)) {
        files->deleteFile(kSavedGameFile, kTemp);
      }
    }
    engine::log("SUSPEND: score " + scoreText(G_.userMainScore) + ", game id " + idText(id));
  }

  void onResume() {
    if (G_.appState != game::APP_STATE_GAME || !G_.gameManager) return;
    auto files = fileHandler();
    G_.userMainScore = 0.0;
    if (files->DoesFileExist(kSavedGameFile, kTemp)) {
      const std::optional<double> running = G_.gameManager->getGameID();
      if (auto saved = files->Read_Table_From_File(kSavedGameFile, kTemp)) {
        // A file that is not an object with a numeric id and a score text
        // restores nothing.
        if (saved->is_object() && running && saved->value("id", nlohmann::json()).is_number() &&
            saved->at("id").get<double>() == *running && saved->value("score", nlohmann::json()).is_string())
          G_.userMainScore = scoreNumber(ScoreValue(saved->at("score").get<std::string>()));
      }
      files->deleteFile(kSavedGameFile, kTemp);
    }
    engine::log("RESUME: score " + scoreText(G_.userMainScore) + ", game id " +
                idText(G_.gameManager->getGameID()));
    G_.gameManager->onResume();
  }

  std::shared_ptr<game::FileHandlerApi> fileHandler() {
    const std::string path = G_.ROOT_PATH + "modules/fileHandler" + SCRIPT_EXT;
    auto files = std::dynamic_pointer_cast<game::FileHandlerApi>(G_.deploy->runScript(path, G_.ROOT_DIR));
    if (!files) throw std::runtime_error("Lifecycle_and_Back: " + path + " returned no file helpers");
    return files;
  }

  void toMainMenu() {
    if (!G_.SceneRouter) return;
    engine::SceneOptions o;
    o.effect = "slideRight";
    o.time = 400;
    G_.SceneRouter->gotoScene(kMainMenu, o);
  }

  Globals& G_;
  const std::string backKeyPlatform_;
};

}  // namespace

SCRIPT_MAIN(G) {
  if (!G.svc.device) throw std::runtime_error("Lifecycle_and_Back: no device to listen to");
  auto handlers = std::make_shared<LifecycleAndBack>(G);
  G.svc.device->addSystemListener([handlers](const engine::SystemEvent& e) { handlers->onSystemEvent(e); });
  G.svc.device->addKeyListener([handlers](const engine::KeyEvent& e) { return handlers->onKeyEvent(e); });
  return nullptr;
}
