// The sample show with advertising switched on and an ad network that has
// ads to serve: at the game end the restart waits behind the pre-ad notice
// for the interstitial, and once the player closes it the next game starts
// and lands on the closed-doors screen.
#include "engine/ads.hpp"
#include "engine/log.hpp"
#include "game/modules/Appodeal.hpp"
#include "show_run.hpp"

TEST(GameShowWithAds, TheRestartAtTheGameEndWaitsForTheInterstitial) {
  engine::LogCapture log;
  engine::Settings settings;
  settings.set("device.platformName", "Android");
  settings.set("ads.appKey.android", "8899aabbccddeeff00112233445566778899aabbccddeeff");
  e2e::ShowRun run("sample.xml", 30, settings);
  run.G().IS_DEBUG = false;
  run.G().TURN_ADS_OFF = false;
  run.G().APPODEAL = run.runModule<game::AppodealApi>("Appodeal");
  run.host->ads().setFill(true);
  run.play();
  run.runUntilServerSecond(run.showStart + 260);
  ASSERT_EQ(run.shown().back().path, "scenes/gameEndScreen") << "no restart while the ad is up";
  EXPECT_EQ(run.G().SceneRouter->getSceneName("overlay"), game::PRE_AD_OVERLAY);
  ASSERT_EQ(run.host->ads().shown().size(), 1u);
  EXPECT_EQ(run.host->ads().shown()[0].first, engine::kAdInterstitial);

  run.host->ads().closeAd(engine::kAdInterstitial);
  run.loop().advance(2'000);
  EXPECT_EQ(run.shown().back().path, "scenes/closedDoors");
  EXPECT_EQ(run.G().SceneRouter->getSceneName("overlay"), std::nullopt);
  int notices = 0;
  for (const auto& line : log.lines()) notices += line == "CALL CALLBACK FROM SCENE";
  EXPECT_EQ(notices, 1);
}
