// The settings overlay over the signed-in main menu, the instruction pages
// (first page, then the second after a swipe) and the web page screen with
// the local stack's terms page, photographed in IL (right to left) and AR
// and compared with their reference pictures in tests/fixtures/screens
// (SCREENSHOTS_UPDATE=1 rewrites them).
#include <gtest/gtest.h>

#include <filesystem>

#include "devserver/devserver.hpp"
#include "engine/ui.hpp"
#include "menu_host.hpp"
#include "support/screenshots.hpp"

namespace {

struct ExtraShots : ::testing::TestWithParam<std::string> {
  devserver::DevServer server;
  std::unique_ptr<menutest::MenuHost> fx;

  void SetUp() override {
    std::string why;
    ASSERT_TRUE(server.start(&why)) << why;
    fx = std::make_unique<menutest::MenuHost>(
        GetParam(),
        menutest::menuSettings({{"display", {{"renderer", "offscreen"}, {"windowWidth", 360}, {"windowHeight", 640}}}}),
        engine::HttpBackend::Curl);
    fx->G().TERMS_and_CONDITIONS_Link = server.baseUrl() + "/terms/" + GetParam();
    // The region's own pictures (their words in its language) beside the
    // code package, installed in the documents folder as a release does.
    namespace fs = std::filesystem;
    const fs::path docs = fx->dir / "docs", debugDocs = fs::path(APP_RESOURCES_DIR) / "DebugDocs";
    for (const char* folder : {"scenes", "modules"})
      fs::copy(debugDocs / folder, docs / folder, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    fs::copy(fs::path(RESOURCES_STAGING_DIR) / GetParam() / "pics", docs / "pics",
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    fx->G().ROOT_DIR = engine::BaseDir::Documents;
    fx->G().ROOT_PATH = "";
  }
  void TearDown() override {
    fx.reset();
    server.stop();
  }
  void expectShot(const std::string& screen) {
    fx->loop().advance(100);
    EXPECT_TRUE(testsupport::matchesReferenceScreen(*fx->host, screen + "-" + GetParam()));
  }
};

}  // namespace

TEST_P(ExtraShots, SettingsOverlayOverTheSignedInMenu) {
  const bool il = GetParam() == "IL";
  fx->user->signIn("10000000000000001", il ? "דנה כהן" : "Ana María");
  fx->user->USER_INFO.email = "dana@example.com";
  fx->user->USER_INFO.phone = "0501234567";
  auto menu = fx->route("scenes/newMainMenu");
  fx->tap(*menutest::MenuHost::tagged(*menu->view, "settings"));
  expectShot("FacebookSignin_Overlay");
}

TEST_P(ExtraShots, InstructionPagesFirstAndAfterASwipe) {
  auto screen = fx->route("scenes/InstructionsScreen");
  expectShot("InstructionsScreen-1");
  const double y = fx->G()._CY;
  fx->display().touch(engine::TouchPhase::Began, 800, y);
  fx->display().touch(engine::TouchPhase::Moved, 500, y);
  fx->display().touch(engine::TouchPhase::Ended, 300, y);
  fx->loop().advance(200);
  expectShot("InstructionsScreen-2");
}

TEST_P(ExtraShots, WebPageWithTheTermsPage) {
  fx->route("scenes/newMainMenu");
  fx->tap(*menutest::MenuHost::tagged(*fx->G().SceneRouter->getScene("scenes/newMainMenu")->view, "Terms&Conditions"));
  fx->loop().settle();  // the page comes from the local stack
  fx->loop().advance(400);
  EXPECT_TRUE(fx->ui().alerts().empty());
  expectShot("webviewScreen");
}

INSTANTIATE_TEST_SUITE_P(Regions, ExtraShots, ::testing::Values("IL", "AR"),
                         [](const auto& info) { return info.param; });
