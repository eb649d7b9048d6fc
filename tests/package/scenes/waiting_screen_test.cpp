// The waiting screen as the game routes to it, from the built code package
// in debug mode: the counter's text and size, READY, SET and GO once each in
// the last seconds, the heartbeat that stops when the screen hides and runs
// once at the next showing, the back button's touch, and the mini-game's
// panel before a chosen question.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "engine/display.hpp"
#include "engine/transition.hpp"
#include "game/modules/SceneRouter.hpp"
#include "game/modules/eventsManager.hpp"
#include "game/modules/gameManager.hpp"
#include "game/screens.hpp"
#include "support/game_host.hpp"
#include "support/programme.hpp"
#include "support/view_search.hpp"

namespace {

constexpr const char* kPath = "scenes/waitingScreen";

struct Waiting : ::testing::Test, testsupport::GameHost {
  // The modules must be loaded before a test uses the router or the events manager.
  void SetUp() override { loadGameModules(); }

  // Routed as the game routes it, then shown to its end.
  void route() {
    engine::SceneOptions o;
    o.effect = "fromBottom";
    o.time = 400;
    G().SceneRouter->gotoScene(kPath, o);
    // 20 ms past the 400 ms effect, so the screen is fully shown and the heartbeat has just begun.
    // The times in the heartbeat tests count from here.
    loop().advance(420);
  }
  // Only starts the 500 ms fade. The caller moves the clock, and so decides how far the exit has
  // come when it looks.
  void leaveFor(const std::string& path) {
    engine::SceneOptions o;
    o.effect = "crossFade";
    o.time = 500;
    G().SceneRouter->gotoScene(path, o);
  }
  std::shared_ptr<engine::Scene> scene() { return G().SceneRouter->getScene(kPath); }
  // Needs the screen to have been routed to before, because the scene is used without a check.
  void update(int s) { std::dynamic_pointer_cast<game::CounterScreen>(scene())->UpdateCounter(s); }
  // Updates one tick (400 ms) apart.
  void ticks(const std::vector<int>& seconds) {
    // At 400 ms a tick the same second can arrive two or three times in a row, so the lists in the
    // tests repeat numbers.
    for (int s : seconds) {
      update(s);
      loop().advance(400);
    }
  }

  // Static, so that the iOS test, which builds its own host and does not use this fixture, can
  // call it too.
  static void walk(const engine::Group& g,
                   const std::function<void(const std::shared_ptr<engine::DisplayObject>&)>& fn) {
    testsupport::walkView(g, fn);
  }
  // The counter is known by its font. Null until the first update creates it.
  std::shared_ptr<engine::Text> counter() {
    std::shared_ptr<engine::Text> found;
    walk(*scene()->view, [&](const auto& o) {
      if (auto t = std::dynamic_pointer_cast<engine::Text>(o); t && t->font == "TradeGothicLTStd-BdCn20.otf") found = t;
    });
    return found;
  }
  // Compares the end of the path, so the folder a picture comes from does not matter. The whole
  // view is searched, groups within groups included.
  std::vector<std::shared_ptr<engine::Image>> images(const std::string& suffix) {
    std::vector<std::shared_ptr<engine::Image>> out;
    walk(*scene()->view, [&](const auto& o) {
      if (auto img = std::dynamic_pointer_cast<engine::Image>(o); img && img->path.ends_with(suffix)) out.push_back(img);
    });
    return out;
  }
  std::shared_ptr<engine::Image> shape() { return images("SHAPE_TIMER.png").at(0); }
  std::shared_ptr<engine::DisplayObject> backButton() { return testsupport::findTagged(*scene()->view, "back"); }
  // Counts per picture name, in the order READY, SET, GO.
  std::vector<std::size_t> readySetGo() {
    return {images("READY.jpg").size(), images("SET.jpg").size(), images("GO.jpg").size()};
  }
};

}  // namespace

TEST_F(Waiting, IsBuiltWithTheFurnitureAndTheCounterShape) {
  route();
  EXPECT_EQ(images("BG_Timer.jpg").size(), 1u);
  EXPECT_EQ(images("LOGO Zelvo TOP.png").size(), 1u);
  EXPECT_EQ(images("FOOTER.png").size(), 1u);
  EXPECT_TRUE(backButton());
  EXPECT_EQ(shape()->x, G()._CX);
  EXPECT_FALSE(counter()) << "the counter comes with the first update";
}

TEST_F(Waiting, TheCounterShowsTheSecondsInTwoSizes) {
  route();
  struct Case {
    int seconds;
    const char* text;
    double size;
  };
  // From 60 s on the text is minutes and seconds at size 150: 754 is 12 times 60 plus 34, so
  // "12:34". Below 60 it is two digits at 260. The last time shown is 5939, "98:59"; from 5940,
  // which is 99 minutes, the text is empty. The closing 10 shows that the counter recovers from an
  // empty text.
  for (const Case& c : std::vector<Case>{{75, "01:15", 150},
                                         {60, "01:00", 150},
                                         {59, "59", 260},
                                         {7, "07", 260},
                                         {754, "12:34", 150},
                                         {5939, "98:59", 150},
                                         {5940, "", 150},
                                         {100000, "", 150},
                                         {10, "10", 260}}) {
    update(c.seconds);
    ASSERT_TRUE(counter());
    EXPECT_EQ(counter()->text, c.text) << c.seconds;
    EXPECT_EQ(counter()->fontSize, c.size) << c.seconds;
  }
  EXPECT_EQ(counter()->fill, (engine::Color{0, 0, 0, 1}));
  EXPECT_EQ(counter()->x, shape()->x);
  EXPECT_EQ(counter()->y, shape()->y);
}

TEST(WaitingOnIos, TheCounterStandsThirtyUnitsLower) {
  engine::Settings settings;
  // The platform has to be in the settings before the host is built from them.
  settings.set("device.platformName", "ios");
  testsupport::GameHost host(settings);
  host.loadGameModules();
  host.G().SceneRouter->gotoScene(kPath);
  auto screen = host.G().SceneRouter->getScene(kPath);
  std::dynamic_pointer_cast<game::CounterScreen>(screen)->UpdateCounter(9);
  std::shared_ptr<engine::Text> text;
  std::shared_ptr<engine::Image> shape;
  Waiting::walk(*screen->view, [&](const auto& o) {
    if (auto t = std::dynamic_pointer_cast<engine::Text>(o)) text = t;
    if (auto i = std::dynamic_pointer_cast<engine::Image>(o); i && i->path.ends_with("SHAPE_TIMER.png")) shape = i;
  });
  ASSERT_TRUE(text && shape);
  // The 30 are design units, so they go through SIZE before they are added to the shape's
  // position.
  EXPECT_EQ(text->y, shape->y + host.G().SIZE(30));
}

TEST_F(Waiting, ReadySetAndGoComeOnceEachAndGoHalfASecondAfterTheFirstOne) {
  route();
  // The repeated 3s and 2s must bring one picture each, and 5 and 4 none.
  ticks({5, 4, 3, 3, 3, 2, 2});
  EXPECT_EQ(readySetGo(), (std::vector<std::size_t>{1, 1, 0}));
  update(1);
  loop().advance(400);
  // The second 1 arrives 400 ms after the first and must not restart the timer: GO is due 500 ms
  // after the first, which the next 100 ms complete. A restart would put it off to 900 ms.
  update(1);
  EXPECT_EQ(readySetGo(), (std::vector<std::size_t>{1, 1, 0}));
  loop().advance(100);
  EXPECT_EQ(readySetGo(), (std::vector<std::size_t>{1, 1, 1}));
  // Long enough for a GO of the second 1 to show up, if it had started a timer of its own.
  loop().advance(2000);
  EXPECT_EQ(readySetGo(), (std::vector<std::size_t>{1, 1, 1}));
  // Drawn over each other, above the shape, at 1.5 times their size.
  auto go = images("GO.jpg")[0];
  EXPECT_EQ(go->xScale, 1.5);
  // y grows downwards, so this compares the lower edge of GO, at its scaled height, with the upper
  // edge of the shape.
  EXPECT_LT(go->y + go->height * 1.5 / 2, shape()->y - shape()->height / 2);
}

TEST_F(Waiting, AJumpFromFourToTwoShowsNoReady) {
  route();
  // READY belongs to the update with 3 and is not made up for later, while SET and GO still come.
  ticks({4, 2, 1});
  loop().advance(200);
  EXPECT_EQ(readySetGo(), (std::vector<std::size_t>{0, 1, 1}));
}

TEST_F(Waiting, ASecondCountdownStartsWithoutTheEarlierPicturesAndWithTheLastText) {
  route();
  ticks({3, 2, 1});
  loop().advance(200);
  EXPECT_EQ(readySetGo(), (std::vector<std::size_t>{1, 1, 1}));
  leaveFor("textScreen");
  // Longer than the 500 ms fade, so the screen has fully left and its pictures are gone.
  loop().advance(600);
  EXPECT_EQ(readySetGo(), (std::vector<std::size_t>{0, 0, 0}));
  route();
  // The counter outlives the hide and keeps "01" from the last update until a new one arrives.
  EXPECT_EQ(counter()->text, "01");
  ticks({3, 2, 1});
  loop().advance(200);
  EXPECT_EQ(readySetGo(), (std::vector<std::size_t>{1, 1, 1}));
}

TEST_F(Waiting, TheGoTimerOfAHiddenScreenIsCancelled) {
  route();
  update(1);
  leaveFor("textScreen");
  loop().advance(600);  // GO came during the exit and went with the screen
  EXPECT_EQ(readySetGo(), (std::vector<std::size_t>{0, 0, 0}));
  route();
  update(1);
  engine::SceneOptions atOnce;
  // Without an effect the screen is hidden at once, so the timer is still waiting when the screen
  // goes.
  atOnce.time = 0;
  G().SceneRouter->gotoScene("scenes/pleaseWaitScreen", atOnce);
  loop().advance(10);  // fully hidden before the timer's 500 ms
  // Goes well past the 500 ms at which GO would have come.
  loop().advance(1000);
  EXPECT_EQ(readySetGo(), (std::vector<std::size_t>{0, 0, 0}));
}

TEST_F(Waiting, TheHeartbeatBeatsOnceASecondWhileShown) {
  route();
  auto s = shape();
  auto& transitions = host->transitions();
  // From the end of the show effect: 1.0 over 300 ms, then 0.8 elastically
  // over 400 ms, then 300 ms of rest.
  loop().advance(150);
  EXPECT_DOUBLE_EQ(s->xScale, 1.0);
  EXPECT_EQ(transitions.count(), 1u);
  // About 770 ms into the beat: the 700 ms of movement are over and the rest lasts until 1000.
  loop().advance(600);
  EXPECT_NEAR(s->xScale, 0.8, 1e-9);
  EXPECT_EQ(transitions.count(), 0u) << "resting";
  // About 170 ms into the second beat, part of the way from 0.8 back to 1.0.
  loop().advance(400);  // the next beat grows again
  EXPECT_GT(s->xScale, 0.8);
  EXPECT_LT(s->xScale, 1.0);
  EXPECT_EQ(s->xScale, s->yScale);
}

TEST_F(Waiting, HidingDuringTheRestStopsTheHeartbeatAndTheNextShowingRunsASingleOne) {
  route();
  auto s = shape();
  auto& transitions = host->transitions();
  // About 870 ms into the beat, so the rest would end some 130 ms into the exit that starts next.
  // A timer left running would then start another beat.
  loop().advance(850);  // in the 300 ms rest
  leaveFor("textScreen");
  loop().advance(520);
  ASSERT_EQ(transitions.count(), 0u);
  const double stopped = s->xScale;
  loop().advance(5000);
  EXPECT_EQ(s->xScale, stopped) << "no beat while hidden";
  EXPECT_EQ(transitions.count(), 0u);
  route();
  // From where it stopped, one beat at a time.
  EXPECT_EQ(transitions.count(), 1u);
  loop().advance(150);
  // Near the middle of the 300 ms growth the scale is about halfway from where it stopped to 1.0:
  // from 0.8 that is 0.9.
  EXPECT_NEAR(s->xScale, stopped + (1.0 - stopped) / 2, 0.02);
  // Five steps of 200 ms span a whole beat. Two heartbeats running side by side would show up as
  // two transitions.
  for (int i = 0; i < 5; ++i) {
    loop().advance(200);
    EXPECT_LE(transitions.count(), 1u);
  }
}

TEST_F(Waiting, BackTakesTheFocusOnThePressAndQuitsTheGameOnTheRelease) {
  route();
  G().appState = game::APP_STATE_GAME;
  update(1);  // a GO timer runs
  auto back = backButton();
  ASSERT_TRUE(back);
  auto& display = host->display();
  auto at = engine::Display::centerOf(*back);
  display.touch(engine::TouchPhase::Began, at.x, at.y);
  EXPECT_EQ(display.focus(), back.get());
  EXPECT_EQ(back->xScale, 0.9);
  EXPECT_EQ(back->alpha, 0.5);
  // Released far from the button, which still receives the touch and quits the game.
  display.touch(engine::TouchPhase::Ended, at.x + 400, at.y + 400);  // the focus keeps it
  EXPECT_EQ(display.focus(), nullptr);
  EXPECT_EQ(back->xScale, 1);
  EXPECT_EQ(back->alpha, 1);
  // The state changes with the release itself, before the menu has been shown.
  EXPECT_EQ(G().appState, game::APP_STATE_MENU);
  loop().advance(420);
  EXPECT_EQ(G().SceneRouter->getSceneName("current"), "scenes/newMainMenu");
  EXPECT_EQ(host->transitions().count(), 0u) << "the heartbeat stopped";
  loop().advance(1000);
  EXPECT_EQ(readySetGo(), (std::vector<std::size_t>{0, 0, 0})) << "the GO timer stopped";
}

TEST_F(Waiting, ACancelledTouchOnBackOnlyRestoresTheLook) {
  route();
  G().appState = game::APP_STATE_GAME;
  auto back = backButton();
  auto& display = host->display();
  auto at = engine::Display::centerOf(*back);
  display.touch(engine::TouchPhase::Began, at.x, at.y);
  // Ends the touch without a release, so the look and the focus are restored but the game goes on.
  display.cancelTouch();
  EXPECT_EQ(display.focus(), nullptr);
  EXPECT_EQ(back->xScale, 1);
  EXPECT_EQ(back->alpha, 1);
  EXPECT_EQ(G().appState, game::APP_STATE_GAME);
  loop().advance(500);
  EXPECT_EQ(G().SceneRouter->getSceneName("current"), kPath);
}

TEST_F(Waiting, BeforeTheFirstQuestionTheMiniGamePanelSlidesInAndARightTapMovesTheClock) {
  // The first event of the programme is a question 30 s away, right answer 1.
  const std::int64_t now = loop().deviceEpochSeconds();
  std::string xml = testsupport::programmeXml(1, now, {testsupport::question(101, static_cast<double>(now + 30), 15)});
  host->storage().write(engine::BaseDir::Documents, G().EVENTS_FILE_NAME, xml);
  ASSERT_TRUE(G().eventsManager->parseXML().hasEvents);
  route();
  // One second above the update that brings the panel, to show that it does not come early.
  update(19);
  // Walks the view anew at each call, so it can be asked before and after the panel arrives.
  auto symbols = [&] {
    std::vector<std::shared_ptr<engine::DisplayObject>> out;
    walk(*scene()->view, [&](const auto& o) {
      if (o->tag.text().starts_with("pic")) out.push_back(o);
    });
    return out;
  };
  EXPECT_TRUE(symbols().empty());
  update(18);
  // Gives the panel time to slide in, so that the touch below is aimed at the symbol's final
  // place.
  loop().advance(520);
  ASSERT_EQ(symbols().size(), 4u);
  auto right = testsupport::findTagged(*scene()->view, engine::Tag("pic1"));
  ASSERT_TRUE(right);
  auto at = engine::Display::centerOf(*right);
  host->display().touch(engine::TouchPhase::Began, at.x, at.y);
  host->display().touch(engine::TouchPhase::Ended, at.x, at.y);
  const std::int64_t tapped = loop().deviceEpochSeconds();
  // The tap is taken as the moment 11 s before the question, which is now + 19. If the device
  // clock then reads now + 1, the delay is 1 - 19 = -18 seconds.
  EXPECT_EQ(G().gameManager->getServerDelay(), static_cast<double>(tapped - (now + 30 - 11)));
  loop().advance(2000);
  // The bonus is kept on its own and also counted in the running score, so both read 50.
  EXPECT_EQ(G().gameManager->getSyncBonus(), 50);
  EXPECT_EQ(scoreNumber(G().userMainScore), 50);
}
