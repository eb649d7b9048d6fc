// The back button of the waiting-for-results, results, please-wait,
// game-end and error screens: the press takes the focus with the pressed
// look, the release leaves the game for the main menu, a cancelled touch
// only restores the look.
#include "game_screens.hpp"

namespace {

using screentest::GameScreens;

const std::vector<std::string> kScreens = {"scenes/waitForResultsScreen", "scenes/resultsScreen",
                                           "scenes/pleaseWaitScreen", "scenes/gameEndScreen", "scenes/errorScreen"};

struct BackButton : GameScreens {
  BackButton() { G().IS_DEBUG = false; }
  std::shared_ptr<engine::DisplayObject> backOf(const std::string& path) {
    auto b = backButton(viewOf(path));
    EXPECT_TRUE(b) << path;
    return b;
  }
  void press(const engine::DisplayObject& o) {
    auto at = engine::Display::centerOf(o);
    display().touch(engine::TouchPhase::Began, at.x, at.y);
  }
};

}  // namespace

TEST_F(BackButton, ThePressShowsThePressedLookAndTheReleaseGoesToTheMainMenu) {
  for (const auto& path : kScreens) {
    SCOPED_TRACE(path);
    G().appState = game::APP_STATE_GAME;
    const int quits = calls("quit");
    route(path);
    auto back = backOf(path);
    if (!back) continue;
    press(*back);
    EXPECT_EQ(display().focus(), back.get());
    EXPECT_EQ(back->xScale, 0.9);
    EXPECT_EQ(back->alpha, 0.5);
    // Released away from the button: the focus keeps the touch on it.
    display().touch(engine::TouchPhase::Moved, 900, 1500);
    display().touch(engine::TouchPhase::Ended, 900, 1500);
    EXPECT_EQ(display().focus(), nullptr);
    EXPECT_EQ(back->xScale, 1);
    EXPECT_EQ(back->alpha, 1);
    EXPECT_EQ(G().appState, game::APP_STATE_MENU);
    EXPECT_EQ(calls("quit"), quits + 1);
    loop().advance(450);
    EXPECT_EQ(current(), "scenes/newMainMenu");
    EXPECT_EQ(calls("init"), 0);
  }
}

TEST_F(BackButton, ACancelledTouchOnlyRestoresTheLook) {
  for (const auto& path : kScreens) {
    SCOPED_TRACE(path);
    route(path);
    auto back = backOf(path);
    if (!back) continue;
    press(*back);
    display().cancelTouch();
    EXPECT_EQ(display().focus(), nullptr);
    EXPECT_EQ(back->xScale, 1);
    EXPECT_EQ(back->alpha, 1);
    EXPECT_EQ(G().appState, game::APP_STATE_GAME);
    EXPECT_EQ(calls("quit"), 0);
    EXPECT_EQ(current(), path);
  }
}
