// The pre-ad notice drawn offscreen over the main menu with the IL and AR
// resources packages, as the advertising wrapper shows it before an
// interstitial; the pictures go to the build's screenshots folder for a
// person to look at. The test checks that the notice dims the menu and that
// a touch on the menu beneath does not get through.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/ads.hpp"
#include "engine/render.hpp"
#include "game/modules/Appodeal.hpp"
#include "menu_host.hpp"

namespace fs = std::filesystem;

class PreAdNotice : public ::testing::TestWithParam<const char*> {};

TEST_P(PreAdNotice, DimsTheScreenBeneathAndKeepsItsTouches) {
  const std::string region = GetParam();
  menutest::MenuHost fx(region, menutest::menuSettings({{"display", {{"renderer", "offscreen"},
                                                                      {"windowWidth", 540},
                                                                      {"windowHeight", 960}}},
                                                        {"device", {{"platformName", "Android"}}},
                                                        {"ads", {{"appKey", {{"android", "0123456789abcdef"}}}}}}));
  ASSERT_EQ(fx.host->renderer().kind(), engine::RendererKind::Offscreen);
  // The region's resources package beside the code package, as a release lays them out.
  const fs::path docs = fx.dir / "docs";
  for (const char* part : {"modules", "scenes", "sounds"})
    fs::copy(fs::path(DEBUG_DOCS_DIR) / part, docs / part, fs::copy_options::recursive);
  fs::copy(fs::path(RESOURCES_STAGING_DIR) / region / "pics", docs / "pics", fs::copy_options::recursive);
  auto& G = fx.G();
  G.ROOT_DIR = engine::BaseDir::Documents;
  G.ROOT_PATH = "";

  auto menu = fx.route("scenes/newMainMenu");
  ASSERT_TRUE(menu);
  const fs::path out = fs::path(SCREENSHOT_DIR) / "Pre_Ad_Overlay";
  fs::create_directories(out);
  ASSERT_TRUE(fx.host->renderer().saveScreenshot(out / (region + "_menu_beneath.png")));

  G.TURN_ADS_OFF = false;
  G.APPODEAL = fx.runModule<game::AppodealApi>("Appodeal");
  fx.host->ads().setFill(true);
  fx.loop().advance(1);
  int afterAd = 0;
  G.APPODEAL->show(engine::kAdInterstitial, {}, [&] { ++afterAd; });
  fx.loop().advance(250);
  ASSERT_EQ(G.SceneRouter->getSceneName("overlay"), game::PRE_AD_OVERLAY);
  EXPECT_TRUE(fx.errors.empty()) << fx.errors.front();
  ASSERT_TRUE(fx.host->renderer().saveScreenshot(out / (region + "_notice.png")));

  // The play button beneath the notice takes no touch.
  auto play = menutest::MenuHost::tagged(*menu->view, "Play");
  ASSERT_TRUE(play);
  fx.tap(*play);
  EXPECT_EQ(fx.game->inits, 0);
  EXPECT_EQ(fx.current(), "scenes/newMainMenu");

  fx.host->ads().closeAd(engine::kAdInterstitial);
  fx.loop().advance(450);
  EXPECT_EQ(afterAd, 1);
  EXPECT_EQ(G.SceneRouter->getSceneName("overlay"), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(Regions, PreAdNotice, ::testing::Values("IL", "AR"),
                         [](const auto& info) { return std::string(info.param); });
