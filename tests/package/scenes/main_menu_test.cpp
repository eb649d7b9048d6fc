// The main menu's two views and its controls, and the login screen's
// choice between signing in and playing as a guest.
#include <gtest/gtest.h>

#include "engine/device.hpp"
#include "game/menu.hpp"
#include "game/params.hpp"
#include "menu_host.hpp"

namespace {

using menutest::MenuHost;

struct MainMenu : ::testing::Test {
  MenuHost fx;
  engine::LogCapture log;
  std::shared_ptr<engine::Scene> menu;
  MainMenu() { menu = fx.route("scenes/newMainMenu"); }
  std::shared_ptr<engine::DisplayObject> control(const std::string& tag) { return MenuHost::tagged(*menu->view, tag); }
  // False both for a hidden control and for a tag that is not in the view.
  bool visible(const std::string& tag) {
    auto c = control(tag);
    return c && c->isVisible;
  }
  std::shared_ptr<engine::Text> greeting() {
    // The greeting is picked by its font size, so another text of size 80 drawn before it would be
    // returned instead.
    for (const auto& t : MenuHost::texts(*menu->view))
      if (t->fontSize == 80) return t;
    return nullptr;
  }
  std::vector<std::string> rows() {
    std::vector<std::string> out;
    // Without a group named tableView the result is empty; otherwise it holds the tags of the
    // list's direct children, in their order.
    if (auto list = MenuHost::named(*menu->view, "tableView"))
      for (const auto& r : list->children()) out.push_back(r->tag.toString());
    return out;
  }
};

TEST_F(MainMenu, AGuestSeesTheSignInButtonAndTheThreeRows) {
  EXPECT_TRUE(visible("signupBtn"));
  EXPECT_FALSE(visible("HighScores"));
  EXPECT_FALSE(visible("settings"));
  EXPECT_FALSE(greeting()->isVisible);
  EXPECT_EQ(rows(), (std::vector<std::string>{"Play", "Instructions", "Terms&Conditions"}));
}

TEST_F(MainMenu, ASignedInUserIsGreetedWithTheTablesHelloOneBlankAndTheName) {
  fx.user->signIn("100000000000001", "דנה כהן");
  // signIn() only changes the user's fields and runs no callback, so the menu has to be left and
  // shown again to take them up.
  fx.route("scenes/closedDoors");
  fx.route("scenes/newMainMenu");
  EXPECT_FALSE(visible("signupBtn"));
  EXPECT_TRUE(visible("HighScores"));
  EXPECT_TRUE(visible("settings"));
  EXPECT_TRUE(greeting()->isVisible);
  EXPECT_EQ(greeting()->text, "שלום  דנה כהן");  // "שלום " ends in a blank: two blanks
  EXPECT_EQ(rows(), (std::vector<std::string>{"Play", "Instructions", "Terms&Conditions"}));

  // The overlay's sign-out puts the menu in its guest view at once.
  auto hook = std::dynamic_pointer_cast<game::MainMenuScreen>(fx.G().SceneRouter->getScene("scenes/newMainMenu"));
  ASSERT_TRUE(hook);
  hook->SWITCH_to_GUEST_View();
  EXPECT_TRUE(visible("signupBtn"));
  EXPECT_FALSE(visible("HighScores"));
  EXPECT_FALSE(greeting()->isVisible);
}

TEST_F(MainMenu, EveryReleasePlaysClickLogsTheTagThenActs) {
  fx.tap(*control("Play"));
  EXPECT_TRUE(log.contains("MAIN MENU> Pressed Play"));
  EXPECT_EQ(fx.current(), "scenes/loginScreen");  // a guest never starts the game directly
  EXPECT_EQ(fx.game->inits, 0);

  fx.route("scenes/newMainMenu");
  fx.tap(*control("Terms&Conditions"));
  EXPECT_TRUE(log.contains("MAIN MENU> Pressed Terms&Conditions"));
  // The address is the link MenuHost builds from its region, here the default IL.
  EXPECT_TRUE(log.contains(" Go_To_Webview_Screen( _url ): http://terms.test/IL"));
  EXPECT_EQ(fx.current(), "scenes/webviewScreen");

  fx.route("scenes/newMainMenu");
  fx.tap(*control("Instructions"));
  EXPECT_EQ(fx.current(), "scenes/InstructionsScreen");
  // Checked after three taps, so it covers the click of each of them.
  EXPECT_FALSE(log.contains("ERROR: Cannot play sound"));

  fx.user->signIn("7", "Ana");
  fx.route("scenes/closedDoors");
  fx.route("scenes/newMainMenu");
  fx.tap(*control("HighScores"));
  EXPECT_EQ(fx.current(), "scenes/HighScoresScreen");

  fx.route("scenes/closedDoors");
  fx.route("scenes/newMainMenu");
  fx.tap(*control("Play"));
  // The count was still 0 after the guest's tap on Play, so this one start belongs to the
  // signed-in tap.
  EXPECT_EQ(fx.game->inits, 1);
  EXPECT_TRUE(fx.ui().activityIndicator());
  EXPECT_FALSE(fx.host->device().idleTimer());
}

TEST_F(MainMenu, ACancelledTouchRestoresTheControlAndReleasesTheFocus) {
  auto play = control("Play");
  fx.press(*play);
  EXPECT_EQ(play->alpha, 0.5);
  fx.display().cancelTouch();
  EXPECT_EQ(play->alpha, 1);
  EXPECT_EQ(fx.display().focus(), nullptr);
  // The cancelled phase is logged and not treated as a release, so the route below stays on the
  // menu.
  EXPECT_TRUE(log.contains("NOT READY FOR Phase = cancelled"));
  EXPECT_EQ(fx.current(), "scenes/newMainMenu");
}

TEST_F(MainMenu, AFailedSignInAsksAndItsRetrySignsOutThenInUntilItSucceeds) {
  fx.tap(*control("signupBtn"));
  EXPECT_TRUE(fx.ui().activityIndicator());
  // take() removes the call from the queue, so a LOGIN found later in this test is a new request.
  fx.user->take("LOGIN")->onFailure();
  fx.loop().settle();
  EXPECT_FALSE(fx.ui().activityIndicator());
  auto alerts = fx.ui().alerts();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].title, fx.S().text("Facebook_Login_Failed_Msg", "title"));
  EXPECT_EQ(alerts[0].buttons, (std::vector<std::string>{"אוקיי", "נסה שנית"}));

  // Alert buttons count from 1 while the vector above counts from 0: button 2 is buttons[1], the
  // retry.
  ASSERT_TRUE(fx.ui().pressAlertButton(2));
  fx.loop().settle();
  fx.user->take("LOG_OUT")->onFailure();  // a failed sign-out asks again, without a sign-in
  fx.loop().settle();
  EXPECT_FALSE(fx.user->take("LOGIN"));
  ASSERT_TRUE(fx.ui().pressAlertButton(2));
  fx.loop().settle();
  // The sign-in is requested inside this callback, which is why LOGIN can be taken on the next
  // line without settling the loop.
  fx.user->take("LOG_OUT")->onSuccess();
  auto login = fx.user->take("LOGIN");
  ASSERT_TRUE(login);
  // The fields must be set before the callback runs, since the menu then switches to the view of
  // the user it finds.
  fx.user->signIn("7", "Ana");
  fx.loop().post(login->onSuccess);  // as the session calls back, from the loop
  fx.loop().settle();
  EXPECT_TRUE(visible("HighScores"));
  // The settings overlay opens at once.
  EXPECT_EQ(fx.G().SceneRouter->getSceneName("overlay"), "scenes/FacebookSignin_Overlay");
  EXPECT_TRUE(fx.errors.empty());

  // Button 1 only closes the alert.
  MenuHost other;
  auto m = other.route("scenes/newMainMenu");
  other.tap(*MenuHost::tagged(*m->view, "signupBtn"));
  other.user->take("LOGIN")->onFailure();
  other.loop().settle();
  ASSERT_TRUE(other.ui().pressAlertButton(1));
  other.loop().settle();
  // The only LOGIN was taken out above, so an empty queue shows that button 1 requested neither a
  // sign-out nor another sign-in.
  EXPECT_TRUE(other.user->calls.empty());
  EXPECT_TRUE(MenuHost::tagged(*m->view, "signupBtn")->isVisible);
  EXPECT_FALSE(other.ui().activityIndicator());
}

TEST_F(MainMenu, TheFirstShowOfAFirstRunWritesTheMarker) {
  // The constructor has already shown the menu once and left no marker, so the file read below
  // comes from the show with the flag set.
  EXPECT_FALSE(fx.host->storage().exists(engine::BaseDir::Temporary, "FirstRun.txt"));
  fx.G().IS_APP_FIRST_RUN = true;
  fx.route("scenes/closedDoors");
  fx.route("scenes/newMainMenu");
  EXPECT_EQ(fx.host->storage().read(engine::BaseDir::Temporary, "FirstRun.txt"), "FIRST RUN!");
  EXPECT_TRUE(log.contains("(Main Menu) IS_APP_FIRST_RUN = true"));
}

struct Login : ::testing::Test {
  // The region selects the string table, hence the Spanish alert expected below.
  MenuHost fx{"AR"};
  engine::LogCapture log;
  std::shared_ptr<engine::Scene> screen;
  Login() {
    fx.route("scenes/newMainMenu");
    screen = fx.route("scenes/loginScreen");
  }
  std::shared_ptr<engine::DisplayObject> control(const std::string& tag) { return MenuHost::tagged(*screen->view, tag); }
};

TEST_F(Login, PlayingAsAGuestAsksFirstThenStartsTheGameStillAsAGuest) {
  auto guest = control("Guest");
  fx.press(*guest);
  EXPECT_EQ(guest->xScale, 1.5);
  EXPECT_EQ(guest->alpha, 0.5);
  fx.release(*guest);
  // This control rests at a scale of 1.7, not 1, and shrinks to 1.5 while held.
  EXPECT_EQ(guest->xScale, 1.7);
  EXPECT_TRUE(log.contains("LOGIN SCREEN> User chose to Play as a Guest"));
  auto alerts = fx.ui().alerts();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].title, "ATENCIÓN!");
  EXPECT_EQ(alerts[0].buttons, (std::vector<std::string>{"Continuar", "Ingresa con tu Facebook"}));
  EXPECT_EQ(fx.game->inits, 0);
  ASSERT_TRUE(fx.ui().pressAlertButton(1));
  fx.loop().settle();
  EXPECT_EQ(fx.game->inits, 1);
  EXPECT_TRUE(fx.user->isGuest);
  EXPECT_TRUE(fx.ui().activityIndicator());
  // Playing as a guest goes to the game without asking the user module for a sign-in or a
  // sign-out.
  EXPECT_TRUE(fx.user->calls.empty());
}

TEST_F(Login, TheAlertsSecondButtonAndTheSignInButtonSignInThenStartTheGame) {
  fx.tap(*control("Guest"));
  ASSERT_TRUE(fx.ui().pressAlertButton(2));
  fx.loop().settle();
  EXPECT_FALSE(fx.ui().activityIndicator());  // none while a sign-in started here runs
  // The user's fields stay those of a guest here; the success callback alone starts the game, and
  // does so before it returns.
  fx.user->take("LOGIN")->onSuccess();
  EXPECT_EQ(fx.game->inits, 1);
  fx.ui().setActivityIndicator(false);  // as the game's first screen would have it

  fx.tap(*control("Signup"));
  EXPECT_TRUE(log.contains("LOGIN SCREEN> User chose to Login with Facebook"));
  fx.tap(*control("back"));  // the sign-in goes on after the player left
  EXPECT_EQ(fx.current(), "scenes/newMainMenu");
  fx.user->take("LOGIN")->onFailure();
  fx.loop().settle();
  // The alert appears although the main menu is now the current screen.
  ASSERT_EQ(fx.ui().alerts().size(), 1u);
  EXPECT_EQ(fx.ui().alerts()[0].buttons, (std::vector<std::string>{"OK", "Retry"}));
  ASSERT_TRUE(fx.ui().pressAlertButton(2));
  fx.loop().settle();
  fx.user->take("LOG_OUT")->onSuccess();
  fx.user->take("LOGIN")->onSuccess();
  // One start from the first sign-in and one from the retry, which still starts the game after the
  // player went back.
  EXPECT_EQ(fx.game->inits, 2);
}

TEST_F(Login, BackOnlyRoutesToTheMainMenu) {
  // A value other than the menu's state, so that a back button that reset appState would show
  // below.
  fx.G().appState = game::APP_STATE_GAME;
  fx.tap(*control("back"));
  EXPECT_EQ(fx.current(), "scenes/newMainMenu");
  EXPECT_EQ(fx.G().appState, game::APP_STATE_GAME);
  EXPECT_EQ(fx.game->quits, 0);
  EXPECT_EQ(fx.game->inits, 0);
}

}  // namespace
