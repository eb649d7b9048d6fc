// The bootstrap "Globals_v1.0": sets up what the whole app shares and starts
// it. Loading it sets the first globals (versions, the default region's
// settings, the base folder scripts run from); then the region is settled,
// the modules start (START_APP) and the first scene, the main menu, is
// routed through the scene router.
//
// In a release the region follows the country that the IP-geolocation
// service reports (else the device locale's), and the resources package of
// the region and the code package are brought up to date from the bucket
// before the modules start from the documents folder: each archive is
// fetched with its signature and verified, refused when it was built for
// another script ABI, and extracted all or nothing; a package's version file
// is removed before its old folders and written only once its extraction
// has ended whole, so an install cut short is redone at the next start. A
// failure shows the update-failed alert, whose first button starts the
// package check again.
//
// In debug mode (IS_DEBUG, set by the launcher) scripts run from DebugDocs/
// of the app's resources, the default region stands and the package update
// is skipped.
//
// The module start runs its steps in their fixed order.
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/analytics.hpp"
#include "engine/archive.hpp"
#include "engine/push.hpp"
#include "engine/device.hpp"
#include "engine/display.hpp"
#include "engine/http.hpp"
#include "engine/lifetime.hpp"
#include "engine/log.hpp"
#include "engine/loop.hpp"
#include "engine/scene.hpp"
#include "engine/settings.hpp"
#include "engine/storage.hpp"
#include "engine/ui.hpp"
#include "engine/verified_fetch.hpp"
#include "game/StringTable.hpp"
#include "game/deploy.hpp"
#include "game/globals.hpp"
#include "game/modules/Appodeal.hpp"
#include "game/modules/SceneRouter.hpp"
#include "game/modules/Sounds.hpp"
#include "game/modules/USER_Handler.hpp"
#include "game/modules/Visual_Helper.hpp"
#include "game/modules/fileHandler.hpp"
#include "game/modules/eventsManager.hpp"
#include "game/modules/gameManager.hpp"
#include "game/script.hpp"
#include "game/startup.hpp"
#include "Globals.hpp"

namespace {

constexpr double kCanvasWidth = 1080, kCanvasHeight = 1920;

// A package of the update: the resources of the region or the code.
struct Package {
  std::string kind;  // "RESOURCES" or "CODE"
  std::string expected;
  std::string archive;
  std::string versionFile;
  engine::PackageLayout layout;
  bool ready = true;    // Passed_RES_Versioning / Passed_CODE_Versioning
  bool updated = false; // an update began in this check
};

class Bootstrap final : public engine::Object {
 public:
  explicit Bootstrap(Globals& G) : G_(G) {}
  ~Bootstrap() override { life_.end(); }

  // What loading the bootstrap sets, before the region is known.
  void load() {
    G_.REGION = "";
    G_.TURN_ADS_OFF = true;
    G_.CODE_VERSION = game::kCodeVersion;
    G_.RESOURCES_VERSION = game::kDefaultResourcesVersion;
    G_.hostName = setting("IL", "hostName");
    G_.TERMS_and_CONDITIONS_Link = setting("IL", "termsLink");
    G_.TIME_ZONE_CORRECTION = 0;
    G_.DEFAULT_REGION = "IL";
    G_.ROOT_DIR = G_.IS_DEBUG ? engine::BaseDir::Resource : engine::BaseDir::Documents;
    G_.ROOT_PATH = G_.IS_DEBUG ? game::DEBUG_DOCS_PATH : "";
  }

  void start() {
    // Debug builds keep uncaught errors fatal, so they are seen at once.
    if (!G_.IS_DEBUG) installErrorHandler();
    DETECT_REGION();
  }

 private:
  std::string setting(const std::string& region, const std::string& name) const {
    return G_.svc.settings ? G_.svc.settings->getString("regions." + region + "." + name) : std::string();
  }

  using Guard = engine::Guarded<Bootstrap>;
  Guard guard() { return Guard(this, life_.token()); }
  // For work of one package check: a new check ends the tokens of the last.
  Guard phase() { return Guard(this, phase_.token()); }

  // The application-wide handler of uncaught script errors: each is logged
  // field by field and the app goes on.
  void installErrorHandler() {
    const std::string line(56, '=');
    engine::log("Globals_QA");
    engine::log(line);
    engine::log("    MAIN - SPLASH - GLOBALS");
    engine::log(line);
    if (G_.svc.loop) G_.svc.loop->setErrorHandler([](const engine::UncaughtError& e) {
      logError(e.name, e.errorMessage, e.stackTrace);
      return true;
    });
  }
  static void logError(const std::string& name, const std::string& message, const std::string& stack) {
    engine::log("=======================================");
    engine::log("========      ERROR !!!      ==========");
    engine::log("event.name " + name);
    engine::log("event.errorMessage " + message);
    engine::log("event.stackTrace " + stack);
    engine::log("=======================================");
  }

  // --- region ---

  void DETECT_REGION() {
    const std::string base = G_.svc.settings ? G_.svc.settings->getString("geo.url") : std::string();
    auto self = guard();
    G_.svc.http->request({"GET", base + "/json", {}, ""}, [self](const engine::HttpEvent& ev) {
      if (auto* b = self.get()) b->SET_REGION_FROM_COUNTRY(b->countryOf(ev));
    });
    progress(1);
  }

  // The reply's countryCode, else the device locale's country.
  std::optional<std::string> countryOf(const engine::HttpEvent& ev) const {
    if (!ev.isError && ev.status == 200) {
      auto reply = nlohmann::json::parse(ev.response, nullptr, false);
      if (reply.is_object() && reply.contains("countryCode") && reply["countryCode"].is_string())
        return reply["countryCode"].get<std::string>();
    }
    std::string locale = G_.svc.device ? G_.svc.device->localeCountry() : std::string();
    if (locale.empty()) return std::nullopt;
    return locale;
  }

  void SET_REGION_FROM_COUNTRY(const std::optional<std::string>& countryCode) {
    progress(2);
    countryCode_ = countryCode.value_or("nil");
    engine::log("_countryCode = " + countryCode_);
    G_.Regions = game::regionCountryLists();
    G_.REGION = countryCode ? game::regionOfCountry(*countryCode).value_or("nil") : "nil";
    engine::log(G_.REGION);
    APPLY_REGION_SETTINGS();
  }

  // The region's settings; IL keeps what loading set, with "IL_" before
  // the resources version. MX plays on the Israeli server with the
  // Latin-American pages.
  void APPLY_REGION_SETTINGS() {
    const std::string& r = G_.REGION;
    if (r == "IL") {
      G_.RESOURCES_VERSION = "IL_" + G_.RESOURCES_VERSION;
    } else if (r == "AR" || r == "BR" || r == "MX") {
      G_.RESOURCES_VERSION = game::resourcesVersionOf(r);
      const std::string pages = r == "MX" ? "AR" : r;
      G_.hostName = setting(r == "MX" ? "IL" : r, "hostName");
      G_.TERMS_and_CONDITIONS_Link = setting(pages, "termsLink");
      G_.PP_Link = setting(pages, "privacyLink");
      G_.TIME_ZONE_CORRECTION = 0;
    } else {
      showUnavailableCountry();
      return;
    }
    const std::string push = r == "IL" ? "IL" : "AR";  // BR and MX use the Latin-American push application
    pushAppId_ = setting(push, "pushAppId");
    analyticsKey_ = setting(r, "analyticsKey");
    progress(3);
    CONTINUE_AFTER_REGION_IS_SET();
  }

  void CONTINUE_AFTER_REGION_IS_SET() {
    engine::log("CONTINUE_AFTER_REGION_IS_SET()");
    engine::log(std::string("IS_DEBUG = ") + (G_.IS_DEBUG ? "true" : "false"));
    if (G_.IS_DEBUG) return START_APP();
    engine::log("INITIATE_VERSIONING()");
    INITIATE_VERSIONING();
  }

  void showUnavailableCountry() {
    G_.svc.ui->showAlert("OH NO!", game::unavailableCountryText(countryCode_), {"Exit"},
                         [device = G_.svc.device](const engine::AlertEvent&) {
                           if (device) device->requestExit();
                         });
  }

  // --- packages ---

  engine::Storage& storage() { return *G_.svc.storage; }

  void INITIATE_VERSIONING() {
    phase_.renew();
    fetch_ = std::make_unique<engine::VerifiedFetch>(*G_.svc.objectStore, storage(),
                                                     engine::VerifiedFetchSettings::fromSettings(*G_.svc.settings));
    resources_ = {"RESOURCES", G_.RESOURCES_VERSION, "RESOURCES_" + G_.RESOURCES_VERSION + ".zip",
                  "RESOURCES_VERSION.txt", game::resourcesLayout()};
    code_ = {"CODE", G_.CODE_VERSION, "CODE_" + G_.CODE_VERSION + ".zip", "CODE_VERSION.txt", game::codeLayout()};
    RUN_VERSIONING(resources_);
  }

  static void logStep(const char* step, const Package& p) { engine::log(std::string(step) + "( '" + p.kind + "' )"); }

  void RUN_VERSIONING(Package& p) {
    logStep("RUN_VERSIONING", p);
    if (GET_CURRENT_VERSION(p) != p.expected) UPDATE_PACKAGE(p);
    else FINISHED_UPDATE(p);
  }

  std::string GET_CURRENT_VERSION(const Package& p) {
    logStep("GET_CURRENT_VERSION", p);
    return storage().read(engine::BaseDir::Documents, p.versionFile).value_or("v0.0");
  }

  void UPDATE_PACKAGE(Package& p) {
    logStep("UPDATE_PACKAGE", p);
    p.ready = false;
    p.updated = true;
    DOWNLOAD_ZIP(p);
  }

  void DOWNLOAD_ZIP(Package& p) {
    logStep("DOWNLOAD_ZIP", p);
    if (p.kind == "RESOURCES") engine::log("RESOURCES_ZIP_NAME = " + p.archive);
    auto self = phase();
    fetch_->fetch(p.archive, p.archive, [self, &p](const engine::FetchReport& r) {
      auto* b = self.get();
      if (!b) return;
      using K = engine::FetchReport::Kind;
      if (r.kind == K::Skewed) return engine::log("RequestTimeTooSkewed");
      if (r.kind == K::Progress || r.kind == K::Failed) logReport(r);
      if (r.kind == K::Failed) return b->updateFailed(p, r.error);
      if (r.kind == K::Verified) b->install(p);
    });
  }

  static void logReport(const engine::FetchReport& r) {
    nlohmann::json j;
    if (r.kind == engine::FetchReport::Kind::Failed) {
      j = {{"isError", true}, {"error", r.error}};
      engine::log("event = " + r.error);
    } else {
      j = {{"bytesTransferred", r.bytesTransferred}, {"bytesEstimated", r.bytesEstimated}};
      engine::log("event = progress " + std::to_string(r.bytesTransferred) + "/" + std::to_string(r.bytesEstimated));
    }
    engine::log("event=\n" + j.dump(2));
  }

  // The verified archive replaces the package: refused unless it was built
  // for this app's script ABI; the version file goes before the folders.
  void install(Package& p) {
    auto path = storage().pathFor(engine::BaseDir::Documents, p.archive);
    auto comment = path ? engine::archiveComment(*path) : std::nullopt;
    if (!comment || *comment != SCRIPT_ABI_FINGERPRINT) {
      storage().remove(engine::BaseDir::Documents, p.archive);
      return updateFailed(p, comment ? "the package was built for another script ABI" : "the archive cannot be read");
    }
    storage().remove(engine::BaseDir::Documents, p.versionFile);
    DELETE_PREV_FOLDERS(p);
    EXTRACT_ZIP(p);
    FINISHED_UPDATE(p);
  }

  void DELETE_PREV_FOLDERS(const Package& p) {
    logStep("DELETE_PREV_FOLDERS", p);
    for (const auto& folder : p.layout.folders)
      if (storage().exists(engine::BaseDir::Documents, folder) &&
          !storage().removeTree(engine::BaseDir::Documents, folder))
        engine::log("cannot remove " + folder);
    for (const auto& file : p.layout.files) storage().remove(engine::BaseDir::Documents, file);
  }

  // Runs after the steps that follow it have been taken, as an extraction's
  // end does.
  void EXTRACT_ZIP(Package& p) {
    logStep("EXTRACT_ZIP", p);
    auto self = phase();
    G_.svc.loop->post([self, &p] {
      auto* b = self.get();
      if (!b) return;
      auto& st = b->storage();
      auto archive = st.pathFor(engine::BaseDir::Documents, p.archive);
      engine::ArchiveResult result =
          archive ? engine::extractPackage(*archive, st.roots().documents, p.layout,
                                           engine::ArchiveLimits::fromSettings(*b->G_.svc.settings))
                  : engine::ArchiveResult{false, "no archive"};
      if (!result.ok) return b->updateFailed(p, "extraction: " + result.error);
      b->SET_CURRENT_VERSION(p);
      b->DELETE_ZIP(p);
    });
  }

  void SET_CURRENT_VERSION(const Package& p) {
    logStep("SET_CURRENT_VERSION", p);
    if (!storage().write(engine::BaseDir::Documents, p.versionFile, p.expected))
      engine::log("cannot write " + p.versionFile);
  }

  void DELETE_ZIP(Package& p) {
    logStep("DELETE_ZIP", p);
    storage().remove(engine::BaseDir::Documents, p.archive);
    VERSIONING_PASSED(p);
  }

  void FINISHED_UPDATE(Package& p) {
    logStep("FINISHED_UPDATE", p);
    if (&p == &resources_) return RUN_VERSIONING(code_);
    if (!p.updated) startTest();
  }

  void VERSIONING_PASSED(Package& p) {
    logStep("VERSIONING_PASSED", p);
    p.ready = true;
    startTest();
  }

  void startTest() {
    auto flag = [](bool b) { return std::string(b ? "true" : "false"); };
    engine::log("===================================");
    engine::log("Passed_RES_Versioning  = " + flag(resources_.ready));
    engine::log("Passed_CODE_Versioning = " + flag(code_.ready));
    engine::log("===================================");
    if (!resources_.ready || !code_.ready || !startFlag_) return;
    startFlag_ = false;
    progress(4);
    auto self = guard();
    G_.svc.loop->after(1000, [self] {
      if (auto* b = self.get()) b->START_APP();
    });
  }

  // A failed download, verification or extraction: the check stops, and the
  // alert's first button starts it again.
  void updateFailed(const Package& p, const std::string& why) {
    engine::log("UPDATE FAILED ( '" + p.kind + "' ): " + why);
    phase_.end();
    if (fetch_) fetch_->cancel();
    auto self = guard();
    G_.svc.ui->showAlert(game::kUpdateFailedTitle, game::kUpdateFailedText,
                         {game::kUpdateFailedRetry, game::kUpdateFailedExit}, [self](const engine::AlertEvent& e) {
                           auto* b = self.get();
                           if (!b) return;
                           if (e.index == 1) b->INITIATE_VERSIONING();
                           else if (b->G_.svc.device) b->G_.svc.device->requestExit();
                         });
  }

  // --- module start ---

  void START_APP() {
    engine::log("START_APP()");
    if (G_.IS_DEBUG) return START_APP_AFTER_SPLASH();
    try {
      START_APP_AFTER_SPLASH();
    } catch (const std::exception& e) {
      // The module start ends here; the player is told, with fixed texts
      // since the string table may be what failed.
      logError("moduleStartError", e.what(), "");
      G_.svc.ui->showAlert(game::kStartFailedTitle, game::kStartFailedText, {game::kUpdateFailedExit},
                           [device = G_.svc.device](const engine::AlertEvent&) {
                             if (device) device->requestExit();
                           });
    }
  }

  void START_APP_AFTER_SPLASH() {
    engine::log("START_APP_AFTER_SPLASH()");
    G_.IS_APP_FIRST_RUN = run<game::FileHandlerApi>("modules/fileHandler")->IS_APP_FIRST_RUN();
    G_.LIFECYCLE_and_BACK =
        G_.deploy->runScript(G_.ROOT_PATH + "modules/Lifecycle_and_Back" + SCRIPT_EXT, G_.ROOT_DIR);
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
    startPush();
    G_.appState = game::APP_STATE_MENU;
    G_.userMainScore = 0.0;
    G_.EVENTS_FILE_NAME = "events.xml";
    G_.gameManager = run<game::GameManagerApi>("modules/gameManager");
    G_.eventsManager = run<game::EventsManagerApi>("modules/eventsManager");
    logLaunchParams();
    G_.USER->Init([self = guard()] {
      if (auto* b = self.get()) b->GO_TO_FIRST_SCENE();
    });
  }

  // The push client, with the region's application and the one sender
  // project number; the device's ids go to IdsAvailable.
  void startPush() {
    auto* push = G_.svc.push;
    if (!push) return;
    const std::string sender = G_.svc.settings ? G_.svc.settings->getString("push.senderProjectNumber") : "";
    push->init(pushAppId_, sender, G_.ONE_SIGNAL_LISTENER);
    for (const auto& [name, value] : push->members()) engine::log(name + " = " + value);
    engine::log("Latest");
    const nlohmann::json tag = {{"Region", G_.REGION}};
    engine::log(tag.dump());
    push->sendTag("Region", G_.REGION);
    push->idsAvailable(G_.IdsAvailable);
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
    if (!game::advertisingOn(G_) || G_.IS_APP_FIRST_RUN) {
      engine::log("I'M NOT RUNNING AD!!");
      START_FIRST_SCENE();
      return;
    }
    // An interstitial before the menu when one loads within six seconds.
    engine::log("I'M RUNNING AD!!");
    auto self = guard();
    G_.svc.loop->timer(
        1000,
        [self](const engine::TimerEvent& t) {
          auto* b = self.get();
          if (!b) return;
          const bool loaded = b->G_.APPODEAL->didLoad("interstitial");
          engine::log("It has been " + std::to_string(t.count) + " Seconds and interstitial didLoad = " +
                      (loaded ? "true" : "false"));
          if (loaded) {
            b->G_.svc.loop->cancel(t.id);
            b->G_.APPODEAL->show("interstitial", {}, [self] {
              if (auto* again = self.get()) again->START_FIRST_SCENE();
            });
          } else if (t.count == 6) {
            b->START_FIRST_SCENE();
          }
        },
        6);
  }

  void START_FIRST_SCENE() {
    engine::log("GETTING RID OF SPLASH ITEMS");
    if (auto splash = std::dynamic_pointer_cast<game::SplashApi>(G_.SPLASH_GROUP_and_TRANS)) splash->REMOVE_SPLASH();
    G_.SPLASH_GROUP_and_TRANS.reset();
    engine::log("STARTING FIRST SCENE:");
    engine::log("CODE_VERSION       = " + G_.CODE_VERSION);
    engine::log("RESOURCES_VERSION  = " + G_.RESOURCES_VERSION);
    engine::SceneOptions first;
    first.effect = "fromBottom";
    first.time = 400;
    G_.SceneRouter->gotoScene("scenes/newMainMenu", first);
  }

  // A step of the splash's progress bar, logged first; nothing once the
  // splash is gone.
  void progress(int step) {
    engine::log("FILL_PROGRESS_BAR " + std::to_string(step));
    if (auto splash = std::dynamic_pointer_cast<game::SplashApi>(G_.SPLASH_GROUP_and_TRANS)) splash->FILL_PROGRESS_BAR();
  }

  template <class Api>
  std::shared_ptr<Api> run(const std::string& path) {
    const std::string file = G_.ROOT_PATH + path + SCRIPT_EXT;
    auto result = std::dynamic_pointer_cast<Api>(G_.deploy->runScript(file, G_.ROOT_DIR));
    if (!result) throw std::runtime_error("Globals: " + file + " returned nothing of use");
    return result;
  }

  Globals& G_;
  engine::Lifetime life_;   // the bootstrap's
  engine::Lifetime phase_;  // of one package check
  std::string countryCode_ = "nil";
  std::string pushAppId_, analyticsKey_;  // for the push and analytics clients
  std::unique_ptr<engine::VerifiedFetch> fetch_;
  Package resources_, code_;
  bool startFlag_ = true;
};

}  // namespace

// The bootstrap hands itself back: the launcher keeps it while the start
// goes on, since its steps continue from replies and timers.
SCRIPT_MAIN(G) {
  auto bootstrap = std::make_shared<Bootstrap>(G);
  bootstrap->load();
  bootstrap->start();
  return bootstrap;
}
