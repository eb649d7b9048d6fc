// "modules/Appodeal": the advertising wrapper over the engine's advertising
// client. Loading it initialises the client with the application key of
// the device's platform (the setting "ads.appKey." + the platform's name in
// lower case: "ios", "android"; the key is a secret, never logged), test
// mode off and banner animation on. On a platform without a key the client
// is not initialised, an error line names the platform, and every show
// finds no ad and runs its callback at once.
//
// An interstitial is shown behind the pre-ad notice: the notice is shown as
// a modal overlay and, once it has fully appeared, calls back to have the
// client show the ad. The notice goes when the interstitial closes or
// fails; then the pending callback runs, once, and the next interstitial is
// requested.
#include <memory>
#include <string>

#include "engine/ads.hpp"
#include "engine/device.hpp"
#include "engine/lifetime.hpp"
#include "engine/log.hpp"
#include "engine/scene.hpp"
#include "engine/settings.hpp"
#include "game/globals.hpp"
#include "game/modules/Appodeal.hpp"
#include "game/modules/SceneRouter.hpp"
#include "game/params.hpp"
#include "game/script.hpp"

namespace {

const std::string kRule(40, '=');

bool isKnownType(const std::string& type) {
  return type == engine::kAdBanner || type == engine::kAdInterstitial || type == engine::kAdRewardedVideo;
}

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

void logFields(const engine::AdEvent& event) {
  for (const auto& [name, value] : event.fields()) engine::log("event." + name + " = " + value);
}

class Appodeal final : public game::AppodealApi {
 public:
  explicit Appodeal(Globals& G) : G_(G), ads_(G.svc.ads) {
    const std::string platform = G.svc.device ? G.svc.device->platformName() : std::string();
    const std::string keySetting = "ads.appKey." + lower(platform);
    if (!ads_ || !G.svc.settings || !G.svc.settings->has(keySetting)) {
      engine::log("ERROR: APPODEAL has no application key for the platform \"" + platform + "\"");
      ads_ = nullptr;
      return;
    }
    engine::LifeToken alive = life_.token();
    ads_->init(G.svc.settings->secret(keySetting),
               [this, alive](const engine::AdEvent& e) {
                 if (alive) APPODEAL_LISTENER(e);
               },
               engine::AdInitOptions{.testMode = false, .bannerAnimation = true});
  }

  bool didLoad(const std::string& adType) override { return ads_ && ads_->isLoaded(adType); }

  void show(const std::string& adType, const engine::AdParams& params, std::function<void()> callback) override {
    engine::log(kRule);
    engine::log("APPODEAL SHOW: " + adType);
    engine::log(kRule);
    if (!didLoad(adType)) {
      engine::log("**** CANNOT SHOW. NOT LOADED YET");
      if (callback) callback();
      return;
    }
    if (callback) CALLBACK_FUNC = std::move(callback);
    if (adType != engine::kAdInterstitial) {
      ads_->show(adType, params);
      return;
    }
    engine::SceneOptions o;
    o.isModal = true;
    o.effect = "fade";
    o.time = 200;
    engine::LifeToken alive = life_.token();
    game::params::showCallback.set(o.params, [this, alive, params] {
      if (!alive) return;
      engine::log("NOW ACTUALLY CALLING TO SHOW");
      ads_->show(engine::kAdInterstitial, params);
    });
    G_.SceneRouter->showOverlay(game::PRE_AD_OVERLAY, std::move(o));
  }

  void hide(const std::string& adType) override {
    if (ads_) ads_->hide(adType);
  }

 private:
  void APPODEAL_LISTENER(const engine::AdEvent& event) {
    engine::log("APPODEAL event:");
    engine::log(kRule);
    logFields(event);
    if (event.phase == "init") {
      ads_->load(engine::kAdInterstitial);
    } else if (event.phase == "loaded" && !event.type.empty()) {
      if (!isKnownType(event.type)) {
        engine::log("ERROR: UNKNOWN 'event.type' in APPODEAL:");
        logFields(event);
      }
    } else if (event.phase == "closed" && !event.type.empty()) {
      if (event.type == engine::kAdInterstitial) interstitialEnded();
      ads_->load(engine::kAdInterstitial);
    } else if (event.phase == "failed" && event.type == engine::kAdInterstitial) {
      interstitialEnded();
      ads_->load(engine::kAdInterstitial);
    }
  }

  // The notice goes (only when it is the overlay up: a failed load must not
  // close another screen's overlay), then the pending callback runs once.
  void interstitialEnded() {
    if (G_.SceneRouter && G_.SceneRouter->getSceneName("overlay") == game::PRE_AD_OVERLAY)
      G_.SceneRouter->hideOverlay(true, "fade", 400);
    auto callback = std::move(CALLBACK_FUNC);
    CALLBACK_FUNC = nullptr;
    if (callback) callback();
  }

  Globals& G_;
  engine::Ads* ads_;
  std::function<void()> CALLBACK_FUNC;
  engine::Lifetime life_;
};

}  // namespace

SCRIPT_MAIN(G) { return std::make_shared<Appodeal>(G); }
