// The advertising wrapper and the pre-ad notice with advertising switched
// on, over the engine's stand-in client: an interstitial is shown behind the
// notice once the notice has fully appeared, and the after-ad callback runs
// once when it closes or fails; with no ad ready the callback runs at once
// and no notice comes. Advertising is off unless a test turns it on.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/ads.hpp"
#include "engine/log.hpp"
#include "game/modules/Appodeal.hpp"
#include "game/modules/SceneRouter.hpp"
#include "support/game_host.hpp"

namespace {

constexpr const char* kKey = "0a1b2c3d4e5f60718293a4b5c6d7e8f90a1b2c3d4e5f6071";

engine::Settings adSettings(const std::string& platform = "Android") {
  engine::Settings s;
  s.set("device.platformName", platform);
  s.set("ads.appKey.android", kKey);
  s.set("ads.appKey.ios", "ffffffffffffffffffffffffffffffffffffffffffffffff");
  return s;
}

struct Ads : testsupport::GameHost {
  engine::LogCapture log;
  int afterAd = 0;

  explicit Ads(engine::Settings s = adSettings()) : GameHost(std::move(s)) {}

  engine::StandInAds& client() { return host->ads(); }
  // Loads the wrapper as a start-up with advertising on would.
  void switchOn() {
    G().TURN_ADS_OFF = false;
    G().APPODEAL = runModule<game::AppodealApi>("Appodeal");
    loop().advance(1);
  }
  void filled() {
    client().setFill(true);
    loop().advance(1);
  }
  std::optional<std::string> overlay() { return G().SceneRouter->getSceneName("overlay"); }
  void showInterstitial() {
    G().APPODEAL->show(engine::kAdInterstitial, {{"placement", "game end"}}, [this] { ++afterAd; });
  }
  int count(const std::string& line) {
    int n = 0;
    for (const auto& l : log.lines()) n += l == line;
    return n;
  }
};

struct AdsTest : ::testing::Test, Ads {};

}  // namespace

TEST(AdsOff, ByDefaultAdvertisingIsOffAndNoWrapperIsSet) {
  Ads h;
  EXPECT_TRUE(h.G().TURN_ADS_OFF);
  EXPECT_FALSE(h.G().APPODEAL);
  EXPECT_FALSE(game::advertisingOn(h.G()));
  EXPECT_FALSE(h.client().initialised());
  h.switchOn();
  EXPECT_TRUE(game::advertisingOn(h.G()));
  h.G().TURN_ADS_OFF = true;
  EXPECT_FALSE(game::advertisingOn(h.G())) << "the switch alone turns it off";
}

TEST_F(AdsTest, LoadingInitialisesTheClientWithThePlatformsKeyAndAsksForAnInterstitial) {
  switchOn();
  EXPECT_TRUE(client().initialised());
  EXPECT_FALSE(client().initOptions().testMode);
  EXPECT_TRUE(client().initOptions().bannerAnimation);
  EXPECT_TRUE(log.contains("APPODEAL event:"));
  EXPECT_TRUE(log.contains("event.phase = init"));
  EXPECT_FALSE(client().loadRequests().empty());
  EXPECT_EQ(client().loadRequests().back(), engine::kAdInterstitial);
  for (const auto& line : log.lines()) EXPECT_EQ(line.find(kKey), std::string::npos) << "the key is never logged";
}

TEST(AdsKeys, APlatformWithoutAKeyInitialisesNothingAndShowsRunTheirCallbackAtOnce) {
  Ads h(adSettings("Linux"));
  h.switchOn();
  EXPECT_FALSE(h.client().initialised());
  EXPECT_TRUE(h.log.contains("ERROR: APPODEAL has no application key for the platform \"Linux\""));
  h.client().setFill(true);
  h.loop().advance(1);
  h.showInterstitial();
  EXPECT_EQ(h.afterAd, 1);
  EXPECT_EQ(h.overlay(), std::nullopt);
}

TEST_F(AdsTest, WithNothingLoadedTheCallbackRunsAtOnceAndNoNoticeComes) {
  switchOn();
  EXPECT_FALSE(G().APPODEAL->didLoad(engine::kAdInterstitial));
  showInterstitial();
  EXPECT_EQ(afterAd, 1);
  EXPECT_TRUE(log.contains("APPODEAL SHOW: interstitial"));
  EXPECT_TRUE(log.contains("**** CANNOT SHOW. NOT LOADED YET"));
  loop().advance(500);
  EXPECT_EQ(overlay(), std::nullopt);
  EXPECT_TRUE(client().shown().empty());
  G().APPODEAL->show(engine::kAdBanner);  // no callback: nothing to run
  EXPECT_TRUE(client().shown().empty());
}

TEST_F(AdsTest, AnInterstitialComesBehindTheNoticeAndItsCallbackRunsOnceWhenItCloses) {
  switchOn();
  filled();
  ASSERT_TRUE(G().APPODEAL->didLoad(engine::kAdInterstitial));
  showInterstitial();
  EXPECT_EQ(overlay(), game::PRE_AD_OVERLAY);
  EXPECT_TRUE(client().shown().empty()) << "not before the notice has fully appeared";
  loop().advance(250);
  EXPECT_EQ(count("CALL CALLBACK FROM SCENE"), 1);
  EXPECT_TRUE(log.contains("event.params.showCallback function"));
  EXPECT_EQ(count("NOW ACTUALLY CALLING TO SHOW"), 1);
  ASSERT_EQ(client().shown().size(), 1u);
  EXPECT_EQ(client().shown()[0].first, engine::kAdInterstitial);
  EXPECT_EQ(client().shown()[0].second.at("placement"), "game end");
  EXPECT_EQ(afterAd, 0) << "the game waits for the ad";

  auto notice = G().SceneRouter->getScene(game::PRE_AD_OVERLAY);
  ASSERT_TRUE(notice && notice->view);
  EXPECT_EQ(notice->view->children().size(), 2u);  // the dimming and the picture

  client().closeAd(engine::kAdInterstitial);
  loop().advance(450);
  EXPECT_EQ(afterAd, 1);
  EXPECT_EQ(overlay(), std::nullopt);
  EXPECT_TRUE(G().APPODEAL->didLoad(engine::kAdInterstitial)) << "the next interstitial was asked for";

  // The next show finds no callback left over from the first. The notice
  // is the same scene object; its view, dropped as it hid, is built again.
  G().APPODEAL->show(engine::kAdInterstitial);
  loop().advance(250);
  EXPECT_EQ(count("CALL CALLBACK FROM SCENE"), 2) << "shown again, called again, once";
  EXPECT_EQ(G().SceneRouter->getScene(game::PRE_AD_OVERLAY), notice);
  ASSERT_TRUE(notice->view);
  EXPECT_EQ(notice->view->children().size(), 2u);
  client().closeAd(engine::kAdInterstitial);
  loop().advance(450);
  EXPECT_EQ(afterAd, 1);
}

TEST_F(AdsTest, AFailedInterstitialHidesTheNoticeRunsTheCallbackAndAsksForAnother) {
  switchOn();
  filled();
  showInterstitial();
  loop().advance(250);
  const std::size_t requests = client().loadRequests().size();
  client().failAd(engine::kAdInterstitial);
  loop().advance(450);
  EXPECT_EQ(afterAd, 1);
  EXPECT_EQ(overlay(), std::nullopt);
  EXPECT_GT(client().loadRequests().size(), requests);
}

TEST_F(AdsTest, AClosedBannerOrRewardedVideoAsksForAnInterstitialAndRunsNoCallback) {
  switchOn();
  filled();
  for (const char* type : {engine::kAdBanner, engine::kAdRewardedVideo}) {
    SCOPED_TRACE(type);
    G().APPODEAL->show(type, {}, [this] { ++afterAd; });
    EXPECT_EQ(overlay(), std::nullopt) << "shown at once, without the notice";
    EXPECT_TRUE(client().isShowing(type));
    const std::size_t requests = client().loadRequests().size();
    client().closeAd(type);
    loop().advance(1);
    ASSERT_GT(client().loadRequests().size(), requests);
    EXPECT_EQ(client().loadRequests().back(), engine::kAdInterstitial);
  }
  // The rewarded video's callback became the pending one; an interstitial's
  // close runs it.
  EXPECT_EQ(afterAd, 0);
  G().APPODEAL->hide(engine::kAdBanner);
  EXPECT_EQ(client().hidden(), std::vector<std::string>{"banner"});
}

// A load that fails while another screen's overlay is up (no notice, no ad
// on screen) leaves that overlay alone and asks again.
TEST_F(AdsTest, AFailedLoadLeavesAnotherScreensOverlayUp) {
  switchOn();
  engine::SceneOptions o;
  o.isModal = true;
  G().SceneRouter->showOverlay("scenes/errorScreen", o);
  loop().advance(450);
  const std::size_t requests = client().loadRequests().size();
  client().failAd(engine::kAdInterstitial);
  loop().advance(450);
  EXPECT_TRUE(log.contains("event.phase = failed"));
  EXPECT_EQ(overlay(), "scenes/errorScreen");
  EXPECT_GT(client().loadRequests().size(), requests);
  EXPECT_EQ(afterAd, 0);
}

TEST_F(AdsTest, ALoadedAdOfAnUnknownTypeIsLoggedAsAnError) {
  switchOn();
  filled();
  client().load("native");
  loop().advance(1);
  EXPECT_TRUE(log.contains("ERROR: UNKNOWN 'event.type' in APPODEAL:"));
  EXPECT_TRUE(log.contains("event.type = native"));
}
