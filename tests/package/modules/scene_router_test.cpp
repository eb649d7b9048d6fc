#include <gtest/gtest.h>

#include <algorithm>

#include "engine/log.hpp"
#include "game/modules/SceneRouter.hpp"
#include "support/host_fixture.hpp"

using testsupport::fixtureScript;

namespace {

struct RouterFixture : ::testing::Test, testsupport::HostFixture {
  engine::LogCapture log;
  game::SceneRouterApi* router = nullptr;

  void SetUp() override {
    install(std::filesystem::path(DEBUG_DOCS_DIR) / "modules/SceneRouter.so", "modules/SceneRouter.so");
    loadSceneRouter();  // documents folder, empty prefix
    router = host->globals().SceneRouter.get();
  }
  void addScreen(const std::string& path) { install(fixtureScript("screen"), path + ".so"); }
  int count(const std::string& line) {
    auto lines = log.lines();
    return static_cast<int>(std::count(lines.begin(), lines.end(), line));
  }
  engine::SceneManager& scenes() { return host->scenes(); }
};

}  // namespace

TEST_F(RouterFixture, FirstRoutingTakesSceneOne) {
  addScreen("scenes/newMainMenu");
  engine::SceneOptions o;
  o.effect = "fromBottom";
  o.time = 400;
  router->gotoScene("scenes/newMainMenu", o);
  EXPECT_EQ(scenes().getSceneName("current"), "scenes.scene1");
  EXPECT_EQ(router->NEXT_SCENE_NAME, "scenes/newMainMenu");
  EXPECT_EQ(router->getSceneName("current"), "scenes/newMainMenu");
  EXPECT_EQ(count("screen script run scenes/newMainMenu"), 1);
  host->loop().advance(500);
  EXPECT_EQ(count("screen scenes/newMainMenu show did"), 1);
}

TEST_F(RouterFixture, RoutingTwiceRunsTheScreenOnceAndShowsTheSameObject) {
  addScreen("scenes/a");
  addScreen("scenes/b");
  router->gotoScene("scenes/a");
  auto first = router->getScene("scenes/a");
  router->gotoScene("scenes/b");
  router->gotoScene("scenes/a");
  EXPECT_EQ(router->getScene("scenes/a"), first);
  EXPECT_EQ(count("screen script run scenes/a"), 1);
  EXPECT_EQ(count("screen scenes/a show did"), 2);
  EXPECT_EQ(router->NEXT_SCENE_NAME, "scenes/b");  // a later routing of a known path leaves it
  EXPECT_EQ(router->getSceneName("previous"), "scenes/b");
}

TEST_F(RouterFixture, RemoveThenRouteTakesTheNextStubAndRunsTheScreenAfresh) {
  addScreen("scenes/HighScoresScreen");
  addScreen("scenes/newMainMenu");
  router->gotoScene("scenes/HighScoresScreen");
  router->gotoScene("scenes/newMainMenu");
  router->removeScene("scenes/HighScoresScreen");
  EXPECT_FALSE(scenes().getScene("scenes.scene1"));
  router->gotoScene("scenes/HighScoresScreen");
  EXPECT_EQ(scenes().getSceneName("current"), "scenes.scene3");
  EXPECT_EQ(count("screen script run scenes/HighScoresScreen"), 2);
  EXPECT_EQ(router->Next_Scene_Handler("scenes/newMainMenu"), "scene2");
}

TEST_F(RouterFixture, RemovingAnUnknownPathDoesNothing) {
  router->removeScene("scenes/never");
  addScreen("scenes/a");
  router->gotoScene("scenes/a");
  router->removeScene("scenes/never");
  EXPECT_EQ(router->getSceneName("current"), "scenes/a");
}

TEST_F(RouterFixture, OverlayShownHiddenAndShownAgainUsesOneStubAndOneObject) {
  addScreen("scenes/newMainMenu");
  addScreen("scenes/FacebookSignin_Overlay");
  router->gotoScene("scenes/newMainMenu");
  engine::SceneOptions o;
  o.isModal = true;
  o.effect = "fade";
  o.time = 400;
  router->showOverlay("scenes/FacebookSignin_Overlay", o);
  auto obj = router->getScene("scenes/FacebookSignin_Overlay");
  EXPECT_EQ(router->getSceneName("overlay"), "scenes/FacebookSignin_Overlay");
  host->loop().advance(500);
  router->hideOverlay(true, "fade", 400);
  host->loop().advance(500);
  EXPECT_FALSE(router->getSceneName("overlay"));
  router->showOverlay("scenes/FacebookSignin_Overlay", o);
  EXPECT_EQ(router->getScene("scenes/FacebookSignin_Overlay"), obj);
  EXPECT_EQ(count("screen script run scenes/FacebookSignin_Overlay"), 1);
  EXPECT_EQ(scenes().getSceneName("overlay"), "scenes.scene2");
}

TEST_F(RouterFixture, AMissingScreenFailsWithTheRunnerErrorKeepsItsStubAndTheCurrentScreen) {
  addScreen("scenes/a");
  router->gotoScene("scenes/a");
  EXPECT_THROW(router->gotoScene("scenes/missing"), game::ScriptError);
  EXPECT_EQ(router->getSceneName("current"), "scenes/a");
  EXPECT_THROW(router->gotoScene("scenes/missing"), game::ScriptError);
  EXPECT_EQ(router->Next_Scene_Handler("scenes/missing"), "scene2");
  EXPECT_EQ(router->Next_Scene_Handler("scenes/other"), "scene3");
}

TEST_F(RouterFixture, AFailedPathRoutedAgainAfterAnotherScreenStillRunsItsOwnScript) {
  addScreen("scenes/a");
  addScreen("scenes/b");
  router->gotoScene("scenes/a");
  EXPECT_THROW(router->gotoScene("scenes/missing"), game::ScriptError);
  router->gotoScene("scenes/b");
  // The failed path's stub is loaded again: it must run that path's script,
  // not the screen routed last.
  EXPECT_THROW(router->gotoScene("scenes/missing"), game::ScriptError);
  EXPECT_EQ(count("screen script run scenes/b"), 1);
  EXPECT_EQ(router->getSceneName("current"), "scenes/b");
  addScreen("scenes/missing");
  router->getScene("scenes/missing");
  EXPECT_EQ(count("screen script run scenes/missing"), 1);
  EXPECT_EQ(count("screen script run scenes/b"), 1);
  EXPECT_EQ(router->Next_Scene_Handler("scenes/missing"), "scene2");
}

TEST_F(RouterFixture, GetSceneNameIsNothingForScenesOutsideTheRouter) {
  EXPECT_FALSE(router->getSceneName("current"));
  scenes().registerScene("plain", [] { return std::make_shared<engine::Scene>(); });
  scenes().gotoScene("plain");
  EXPECT_FALSE(router->getSceneName("current"));
  EXPECT_FALSE(router->getSceneName("bogus"));
}

TEST_F(RouterFixture, AfterThirtyAssignmentsKnownPathsStillRouteAndRetiredStubsServeNewOnes) {
  for (int i = 1; i <= 30; ++i) addScreen("scenes/s" + std::to_string(i));
  addScreen("scenes/HighScoresScreen");
  for (int i = 1; i <= 30; ++i) router->gotoScene("scenes/s" + std::to_string(i));
  EXPECT_EQ(scenes().getSceneName("current"), "scenes.scene30");
  router->gotoScene("scenes/s3");
  EXPECT_EQ(router->getSceneName("current"), "scenes/s3");
  // The pool is empty and nothing is retired: a new path fails, the screen stays.
  try {
    router->gotoScene("scenes/HighScoresScreen");
    FAIL();
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("no free scene"), std::string::npos);
  }
  EXPECT_EQ(router->getSceneName("current"), "scenes/s3");
  EXPECT_EQ(router->getScene("scenes/HighScoresScreen"), nullptr);
  EXPECT_TRUE(router->getScene("scenes/s3"));
  // A stub retired by removeScene is used again.
  router->removeScene("scenes/s7");
  router->gotoScene("scenes/HighScoresScreen");
  EXPECT_EQ(scenes().getSceneName("current"), "scenes.scene7");
  EXPECT_EQ(router->getSceneName("current"), "scenes/HighScoresScreen");
}
