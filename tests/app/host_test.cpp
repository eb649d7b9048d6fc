/*
 * Starts complete hosts through HostFixture and checks what their settings and options turn into:
 * the services handed to scripts, the renderer, the window's visible area and the HTTP backend.
 * The last test runs the whole bootstrap on the loop until the scene router exists, then reads the
 * shared globals and the captured log for the region, the modules, the screen edges and the order
 * of the start's steps.
 */
#include "host.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/log.hpp"
#include "game/modules/SceneRouter.hpp"
#include "game/modules/USER_Handler.hpp"
#include "support/host_fixture.hpp"

// Compares addresses, so it proves that scripts work on the host's own display and UI objects.
TEST(Host, GivesScriptsTheDisplayAndTheNativeUiHeadlessByDefault) {
  testsupport::HostFixture f;
  auto& svc = f.host->globals().svc;
  EXPECT_EQ(svc.display, &f.host->display());
  EXPECT_EQ(svc.ui, &f.host->ui());
  EXPECT_EQ(&f.host->stage(), f.host->display().stage().get());
  EXPECT_EQ(f.host->renderer().kind(), engine::RendererKind::Headless);
}

TEST(Host, TheRendererAndWindowSizeComeFromTheSettings) {
  engine::Settings s;
  s.set("display.renderer", "offscreen");
  s.set("display.windowWidth", 600);
  s.set("display.windowHeight", 960);
  testsupport::HostFixture f(s);
  EXPECT_EQ(f.host->renderer().kind(), engine::RendererKind::Offscreen);
  // The canvas is 1080 by 1920. A height of 960 gives a scale of 960 / 1920 = 0.5, and 600 / 0.5 =
  // 1200 canvas units are visible across.
  EXPECT_DOUBLE_EQ(f.host->display().visibleArea().width, 1200);
  auto shot = f.dir / "shots/first.png";
  EXPECT_TRUE(f.host->renderer().saveScreenshot(shot));
  EXPECT_TRUE(std::filesystem::exists(shot));
}

TEST(Host, AnUnknownRendererIsLoggedAndHeadlessStands) {
  engine::Settings s;
  s.set("display.renderer", "vulkan");
  // The capture has to exist before the fixture, since the renderer is chosen while the host is
  // being built.
  engine::LogCapture logs;
  testsupport::HostFixture f(s);
  EXPECT_EQ(f.host->renderer().kind(), engine::RendererKind::Headless);
  EXPECT_TRUE(logs.contains("unknown renderer \"vulkan\""));
}

TEST(Host, HttpRunsOnLibcurlUnlessTheOptionsChooseTheFakeBackend) {
  testsupport::HostFixture real;
  EXPECT_EQ(real.host->fakeHttp(), nullptr);
  testsupport::HostFixture fake({}, {}, engine::HttpBackend::Fake);
  ASSERT_NE(fake.host->fakeHttp(), nullptr);
  EXPECT_EQ(fake.host->globals().svc.http, fake.host->fakeHttp());
  // The request stays queued in the fake backend, so its empty callback isn't needed for an
  // answer.
  fake.host->http().request({"GET", "http://never.invalid/", {}, ""}, [](const engine::HttpEvent&) {});
  EXPECT_EQ(fake.host->fakeHttp()->waitingCount(), 1) << "no request leaves the process";
}

TEST(Host, TheBootstrapInDebugModeStartsTheModulesAndRoutesTheMainMenu) {
  engine::Settings s;
  s.set("regions.IL.hostName", "http://game.example.test");
  s.set("display.windowWidth", 1080);
  s.set("display.windowHeight", 2340);  // 420 taller than the canvas
  engine::LogCapture log;
  testsupport::HostFixture f(s, APP_RESOURCES_DIR);
  auto& G = f.host->globals();
  // Must be set before runBootstrap(), which takes the debug path from it: resources come from the
  // app's own folder under "DebugDocs/".
  G.IS_DEBUG = true;
  f.host->runBootstrap();
  // No geolocation service is set: the device's country settles the region.
  ASSERT_TRUE(f.host->loop().runUntil([&] { return G.SceneRouter != nullptr; }, 10'000));

  EXPECT_EQ(G.ROOT_DIR, engine::BaseDir::Resource);
  EXPECT_EQ(G.ROOT_PATH, "DebugDocs/");
  EXPECT_EQ(G.REGION, "IL");
  EXPECT_EQ(G.hostName, "http://game.example.test");
  EXPECT_EQ(G.RESOURCES_VERSION, "IL_v0.2");
  EXPECT_TRUE(G.STRINGS && G.SOUNDS && G.VISUAL_HELPER && G.gameManager && G.eventsManager && G.SceneRouter);
  ASSERT_TRUE(G.USER);
  EXPECT_TRUE(G.USER->isGuest);  // a fresh install: nobody has signed in
  EXPECT_TRUE(G.IS_APP_FIRST_RUN);
  // The push client was started with the region's tag and reports the
  // device's ids to IdsAvailable.
  EXPECT_TRUE(f.host->push().initialised());
  EXPECT_EQ(f.host->push().tags().at("Region"), "IL");
  f.host->loop().settle();
  EXPECT_FALSE(G.USER->oneSignalID.empty());
  G.IdsAvailable("player-1", "token");
  EXPECT_EQ(G.USER->oneSignalID, "player-1");
  // The extra height, 2340 - 1920 = 420, is split evenly: 210 above the canvas, so the top edge is
  // -210, and 210 below it.
  EXPECT_DOUBLE_EQ(G._Actual_Top, -210);
  EXPECT_DOUBLE_EQ(G._Actual_Bottom, 1920 + 210);
  EXPECT_DOUBLE_EQ(G._Actual_Right, 1080);
  EXPECT_DOUBLE_EQ(G.SIZE(100), 100);
  EXPECT_DOUBLE_EQ(G.SIZE_H(1920), G._Actual_W);
  // The router reports the screen's path while the engine reports the scene that shows it, so the
  // two names differ for the same screen.
  EXPECT_EQ(G.SceneRouter->getSceneName("current"), "scenes/newMainMenu");
  EXPECT_EQ(f.host->scenes().getSceneName("current"), "scenes.scene1");
  // The start's lines, in their order.
  std::vector<std::string> expected = {"FILL_PROGRESS_BAR 1", "FILL_PROGRESS_BAR 2", "_countryCode = IL", "IL",
                                       "FILL_PROGRESS_BAR 3", "CONTINUE_AFTER_REGION_IS_SET()", "IS_DEBUG = true", "START_APP()",
                                       "START_APP_AFTER_SPLASH()", "Latest", R"({"Region":"IL"})",
                                       "FILL_PROGRESS_BAR 5", "GO_TO_FIRST_SCENE()",
                                       "IS_APP_FIRST_RUN = true", "I'M NOT RUNNING AD!!",
                                       "GETTING RID OF SPLASH ITEMS", "STARTING FIRST SCENE:",
                                       "CODE_VERSION       = v0.2", "RESOURCES_VERSION  = IL_v0.2"};
  auto lines = log.lines();
  auto at = lines.begin();
  for (const auto& line : expected) {
    // Each search starts at the previous hit, so other lines may come between but the order must
    // hold. After a miss `at` is the end and all later lines fail too: the first message names the
    // real gap.
    at = std::find(at, lines.end(), line);
    EXPECT_NE(at, lines.end()) << "missing or out of order: " << line;
  }
}

