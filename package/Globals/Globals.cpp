// The bootstrap "Globals_v1.0": sets up what the whole app shares and starts
// it. Loading it sets the first globals (versions, the default region's
// settings, the base folder scripts run from); then the region is settled,
// the modules start (START_APP) and the first scene, the main menu, is
// routed through the scene router.
//
// In debug mode (IS_DEBUG, set by the launcher) scripts run from DebugDocs/
// of the app's resources, the default region stands and the package update
// is skipped. The release path (region detection, package update, the
// application-wide error handler) is not part of this script yet; it comes
// in before START_APP, at CONTINUE_AFTER_REGION_IS_SET.
//
// Modules that do not exist yet (suspend handling, push) are left out of
// the module start; the steps
// keep their order so that each comes in at its place.
#include <memory>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/analytics.hpp"
#include "engine/device.hpp"
#include "engine/display.hpp"
#include "engine/log.hpp"
#include "engine/scene.hpp"
#include "engine/settings.hpp"
#include "game/StringTable.hpp"
#include "game/deploy.hpp"
#include "game/globals.hpp"
#include "game/modules/SceneRouter.hpp"
#include "game/modules/Sounds.hpp"
#include "game/modules/USER_Handler.hpp"
#include "game/modules/Visual_Helper.hpp"
#include "game/modules/fileHandler.hpp"
#include "game/modules/eventsManager.hpp"
#include "game/modules/gameManager.hpp"
#include "game/script.hpp"

namespace {

constexpr double kCanvasWidth = 1080, kCanvasHeight = 1920;

class Bootstrap final : public engine::Object {
 public:
  explicit Bootstrap(Globals& G) : G_(G) {}

  // What loading the bootstrap sets, before the region is known.
  void load() {
    G_.REGION = "";
    G_.TURN_ADS_OFF = true;
    G_.CODE_VERSION = "v0.2";
    G_.RESOURCES_VERSION = "v0.2";
    G_.hostName = setting("IL", "hostName");
    G_.TERMS_and_CONDITIONS_Link = setting("IL", "termsLink");
    G_.TIME_ZONE_CORRECTION = 0;
    G_.DEFAULT_REGION = "IL";
    G_.ROOT_DIR = G_.IS_DEBUG ? engine::BaseDir::Resource : engine::BaseDir::Documents;
    G_.ROOT_PATH = G_.IS_DEBUG ? game::DEBUG_DOCS_PATH : "";
  }

  void start() {
    if (!G_.IS_DEBUG)
      throw std::runtime_error("Globals: the release start-up (region detection, package update) is not built");
    // Region detection is not built: the default region stands.
    G_.REGION = G_.DEFAULT_REGION;
    engine::log(G_.REGION);
    APPLY_REGION_SETTINGS();
  }

 private:
  std::string setting(const std::string& region, const std::string& name) const {
    return G_.svc.settings ? G_.svc.settings->getString("regions." + region + "." + name) : std::string();
  }

  // The region's settings; IL keeps what loading set, with "IL_" before
  // the resources version. MX plays on the Israeli server with the
  // Latin-American pages.
  void APPLY_REGION_SETTINGS() {
    const std::string& r = G_.REGION;
    if (r == "IL") {
      G_.RESOURCES_VERSION = "IL_" + G_.RESOURCES_VERSION;
    } else if (r == "AR" || r == "BR" || r == "MX") {
      G_.RESOURCES_VERSION = r == "AR" ? "AR_v2.9" : r == "BR" ? "BR_v0.8" : "MX_v0.8";
      const std::string pages = r == "MX" ? "AR" : r;
      G_.hostName = setting(r == "MX" ? "IL" : r, "hostName");
      G_.TERMS_and_CONDITIONS_Link = setting(pages, "termsLink");
      G_.PP_Link = setting(pages, "privacyLink");
      G_.TIME_ZONE_CORRECTION = 0;
    } else {
      throw std::runtime_error("Globals: region \"" + r + "\" is not served");
    }
    progress(3);
    CONTINUE_AFTER_REGION_IS_SET();
  }

  void CONTINUE_AFTER_REGION_IS_SET() {
    engine::log("CONTINUE_AFTER_REGION_IS_SET()");
    engine::log(std::string("IS_DEBUG = ") + (G_.IS_DEBUG ? "true" : "false"));
    // In a release build the package update runs here and calls START_APP
    // once both packages are current.
    START_APP();
  }

  void START_APP() {
    engine::log("START_APP()");
    START_APP_AFTER_SPLASH();
  }

  void START_APP_AFTER_SPLASH() {
    engine::log("START_APP_AFTER_SPLASH()");
    G_.IS_APP_FIRST_RUN = run<game::FileHandlerApi>("modules/fileHandler")->IS_APP_FIRST_RUN();
    G_.STRINGS = run<game::StringTable>("pics/Strings");
    G_.USER = run<game::UserHandlerApi>("modules/USER_Handler");
    G_.SOUNDS = run<game::SoundsApi>("modules/Sounds");
    if (G_.svc.device) G_.svc.device->setStatusBarVisible(false);
    setMetrics();
    G_.VISUAL_HELPER = run<game::VisualHelperApi>("modules/Visual_Helper");
    startAnalytics();
    G_.isGuest = true;
    G_.USER_INFO = LegacyUserInfo{};
    G_.ONE_SIGNAL_LISTENER = [](const std::string& message, const nlohmann::json& additionalData, bool isActive) {
      std::string line = "message = " + message + "\nWas user using the App when Push came:" +
                         (isActive ? "true" : "false");
      const bool withData = !additionalData.is_null();
      if (withData) line += ". With Additional Data:\n" + additionalData.dump();
      engine::log(line);
      if (!withData) engine::log(line);
    };
    G_.IdsAvailable = [&G = G_](const std::string& playerId, const std::string& pushToken) {
      if (G.USER) G.USER->oneSignalID = playerId;
    };
    G_.appState = game::APP_STATE_MENU;
    G_.userMainScore = 0.0;
    G_.EVENTS_FILE_NAME = "events.xml";
    G_.gameManager = run<game::GameManagerApi>("modules/gameManager");
    G_.eventsManager = run<game::EventsManagerApi>("modules/eventsManager");
    logLaunchParams();
    G_.USER->Init([this] { GO_TO_FIRST_SCENE(); });
  }

  // The analytics client, with the region's account. The host owns it; the
  // global is a handle that does not keep it alive.
  void startAnalytics() {
    if (!G_.svc.analytics) return;
    G_.svc.analytics->init(G_.svc.settings ? G_.svc.settings->secret("regions." + G_.REGION + ".analyticsKey")
                                           : engine::Secret{});
    G_.analytics = std::shared_ptr<engine::Object>(std::shared_ptr<engine::Object>(), G_.svc.analytics);
  }

  void setMetrics() {
    const engine::VisibleArea area = G_.svc.display ? G_.svc.display->visibleArea() : engine::VisibleArea{};
    G_._CX = kCanvasWidth / 2;
    G_._CY = kCanvasHeight / 2;
    G_._Actual_W = area.width;
    G_._Actual_H = area.height;
    G_._Actual_Left = 0;
    G_._Actual_Right = G_._Actual_W;
    G_._Actual_Top = 0;
    G_._Actual_Bottom = G_._Actual_H;
    if (G_._Actual_W > kCanvasWidth) {
      const double e = (G_._Actual_W - kCanvasWidth) / 2;
      G_._Actual_Left = -e;
      G_._Actual_Right = kCanvasWidth + e;
    }
    if (G_._Actual_H > kCanvasHeight) {
      const double e = (G_._Actual_H - kCanvasHeight) / 2;
      G_._Actual_Top = -e;
      G_._Actual_Bottom = kCanvasHeight + e;
    }
    const double w = G_._Actual_W;
    G_.SIZE = [w](double x) { return w * x / kCanvasWidth; };
    G_.SIZE_H = [w](double x) { return w * x / kCanvasHeight; };
  }

  void logLaunchParams() {
    if (!G_.LAUNCH_PARAMS) return;
    const nlohmann::json& params = *G_.LAUNCH_PARAMS;
    if (params.is_object()) {
      for (const auto& [name, value] : params.items()) engine::log("LAUNCH_PARAMS." + name + " " + value.dump());
      if (auto it = params.find("notification"); it != params.end() && it->is_object())
        for (const auto& [name, value] : it->items())
          engine::log("LAUNCH_PARAMS.notification." + name + " " + value.dump());
    }
    G_.LAUNCH_PARAMS.reset();
  }

  void GO_TO_FIRST_SCENE() {
    progress(5);
    engine::log("GO_TO_FIRST_SCENE()");
    G_.SceneRouter = run<game::SceneRouterApi>("modules/SceneRouter");
    engine::log(std::string("IS_APP_FIRST_RUN = ") + (G_.IS_APP_FIRST_RUN ? "true" : "false"));
    // No ad wrapper exists and advertising is off: the menu follows at once.
    engine::log("I'M NOT RUNNING AD!!");
    START_FIRST_SCENE();
  }

  void START_FIRST_SCENE() {
    engine::log("GETTING RID OF SPLASH ITEMS");
    G_.SPLASH_GROUP_and_TRANS.reset();
    engine::log("STARTING FIRST SCENE:");
    engine::log("CODE_VERSION       = " + G_.CODE_VERSION);
    engine::log("RESOURCES_VERSION  = " + G_.RESOURCES_VERSION);
    engine::SceneOptions first;
    first.effect = "fromBottom";
    first.time = 400;
    G_.SceneRouter->gotoScene("scenes/newMainMenu", first);
  }

  // A step of the splash's progress bar; the splash is not built, so only
  // the step's line is logged.
  void progress(int step) { engine::log("FILL_PROGRESS_BAR " + std::to_string(step)); }

  template <class Api>
  std::shared_ptr<Api> run(const std::string& path) {
    const std::string file = G_.ROOT_PATH + path + SCRIPT_EXT;
    auto result = std::dynamic_pointer_cast<Api>(G_.deploy->runScript(file, G_.ROOT_DIR));
    if (!result) throw std::runtime_error("Globals: " + file + " returned nothing of use");
    return result;
  }

  Globals& G_;
};

}  // namespace

SCRIPT_MAIN(G) {
  Bootstrap bootstrap(G);
  bootstrap.load();
  bootstrap.start();
  return nullptr;
}
