// Before the show the player reads the instruction pages and the region's
// terms page, served by the local stack, from the main menu; each back
// button returns to the menu, and Play then runs the show as ever, from the
// closed doors to the game end.
#include "engine/log.hpp"
#include "engine/ui.hpp"
#include "engine/widget.hpp"
#include "show_run.hpp"
#include "support/view_search.hpp"

namespace {

// Presses a control the way a player would: the scene's view is searched for the tag, and a touch
// begins and ends at the control's centre. The 450 ms afterwards give a scene change started by
// the tap time to finish. A failed ASSERT leaves only this helper, so callers check the current
// scene themselves.
void tap(e2e::ShowRun& run, const std::string& path, const std::string& tag) {
  auto screen = run.G().SceneRouter->getScene(path);
  ASSERT_TRUE(screen) << path;
  auto control = testsupport::findTagged(*screen->view, engine::Tag(tag));
  ASSERT_TRUE(control) << path << " " << tag;
  auto p = engine::Display::centerOf(*control);
  run.host->display().touch(engine::TouchPhase::Began, p.x, p.y);
  run.host->display().touch(engine::TouchPhase::Ended, p.x, p.y);
  run.loop().advance(450);
}

}  // namespace

TEST(MenuPages, InstructionsAndTheTermsPageBeforeTheShowThenTheWholeShow) {
  engine::LogCapture log;
  // The 60 s lead keeps the menu visits ahead of the show, so the first game screen routed is
  // still the closed doors.
  e2e::ShowRun run("sample.xml", 60);
  run.G().TERMS_and_CONDITIONS_Link = run.server.baseUrl() + "/terms/IL";
  engine::SceneOptions first;
  first.effect = "fromBottom";
  first.time = 400;
  run.G().SceneRouter->gotoScene("scenes/newMainMenu", first);
  run.loop().advance(450);

  tap(run, "scenes/newMainMenu", "Instructions");
  ASSERT_EQ(run.G().SceneRouter->getSceneName("current"), "scenes/InstructionsScreen");
  // A leftward swipe of 500 units at a constant height, so that back is pressed on pages that have
  // already been dragged.
  run.host->display().touch(engine::TouchPhase::Began, 900, 960);
  run.host->display().touch(engine::TouchPhase::Moved, 600, 960);
  run.host->display().touch(engine::TouchPhase::Ended, 400, 960);
  run.loop().advance(150);
  tap(run, "scenes/InstructionsScreen", "back");
  ASSERT_EQ(run.G().SceneRouter->getSceneName("current"), "scenes/newMainMenu");

  tap(run, "scenes/newMainMenu", "Terms&Conditions");
  ASSERT_EQ(run.G().SceneRouter->getSceneName("current"), "scenes/webviewScreen");
  run.loop().settle();
  std::shared_ptr<engine::WebView> web;
  // The web view sits in the native layer, not in the scene's own view, so a search by tag would
  // not find it.
  for (const auto& c : run.host->ui().nativeLayer().children())
    if (auto w = std::dynamic_pointer_cast<engine::WebView>(c)) web = w;
  ASSERT_TRUE(web);
  // Searching backwards from position 0 can match only at the very start, which makes this a
  // prefix check.
  EXPECT_EQ(web->pageText().rfind("תקנון המשחק", 0), 0u) << web->pageText();
  EXPECT_TRUE(run.host->ui().alerts().empty());
  tap(run, "scenes/webviewScreen", "back");
  ASSERT_EQ(run.G().SceneRouter->getSceneName("current"), "scenes/newMainMenu");

  run.play();
  // The sample's game-end screen is due 214 s after the start, so 240 s leaves 26 s to spare.
  run.runUntilServerSecond(run.showStart + 240);
  auto shown = run.shown();
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.front().path, "scenes/closedDoors");
  EXPECT_TRUE(std::any_of(shown.begin(), shown.end(), [](const e2e::Shown& s) { return s.path == "scenes/gameEndScreen"; }));
  EXPECT_TRUE(log.contains("analytics: MAIN MENU> Pressed Instructions"));
}
