// Offscreen pictures of the menu screens in IL (right to left) and AR, kept
// in the system's temporary folder (showgame-screens/menus) for a person to
// look at; the test checks that each one is drawn.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/render.hpp"
#include "menu_host.hpp"

// Takes each region through one session on a fresh host whose renderer draws 540 by 960 offscreen,
// saving a PNG after each screen. The guest pictures come first, because signIn changes the user
// for the rest of the pass. A picture that cannot be saved is reported and the pass goes on, while
// a wrong renderer ends the test at once.
TEST(MenuScreenshots, EachMenuScreenIsDrawnOffscreenInILAndAR) {
  const auto dir = std::filesystem::temp_directory_path() / "showgame-screens" / "menus";
  std::filesystem::create_directories(dir);
  for (const std::string region : {"IL", "AR"}) {
    menutest::MenuHost fx(region, menutest::menuSettings({{"display", {{"renderer", "offscreen"},
                                                                        {"windowWidth", 540},
                                                                        {"windowHeight", 960}}}}));
    ASSERT_EQ(fx.host->renderer().kind(), engine::RendererKind::Offscreen);
    fx.game->serverTime = "1520000000";
    // The game starts 300000 later than the server time set above, so it is still to come.
    fx.host->storage().write(engine::BaseDir::Documents, "events.xml", "<root><Game StartTime=\"1520300000\"/></root>");
    auto shot = [&](const std::string& name) {
      fx.loop().advance(100);
      EXPECT_TRUE(fx.host->renderer().saveScreenshot(dir / (region + "_" + name + ".png"))) << region << " " << name;
    };
    fx.route("scenes/newMainMenu");
    shot("newMainMenu_guest");
    fx.route("scenes/closedDoors");
    shot("closedDoors");
    fx.route("scenes/loginScreen");
    shot("loginScreen");
    fx.user->signIn("10000000000000001", region == "IL" ? "דנה כהן" : "Ana María",
                    {{"10000000000000002", region == "IL" ? "יוסי לוי" : "José Pérez"}, {"10000000000000003", "Rut"}});
    fx.route("scenes/newMainMenu");
    shot("newMainMenu_signedIn");
    fx.route("scenes/HighScoresScreen");
    fx.user->take("Refresh_Friends")->onSuccess();
    fx.loop().settle();
    // Each recorded exchange is failed by hand and the loop settled again, so the picture does not
    // wait on a reply.
    for (const auto& ex : fx.host->fakeHttp()->exchanges()) fx.host->fakeHttp()->fail(ex.id);
    fx.loop().settle();
    shot("HighScoresScreen");
  }
}
