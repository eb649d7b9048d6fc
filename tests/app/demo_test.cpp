// The demo's stand-ins for a person: the answer rule's settings text, the
// press of the question screen's answer button through the touch API, and
// the tour of the main menu (sign-in, high scores, Play) over stand-in
// screens.
#include "demo.hpp"

#include <gtest/gtest.h>

#include "engine/display.hpp"
#include "engine/log.hpp"
#include "engine/ui.hpp"
#include "engine/widget.hpp"
#include "game/StringTable.hpp"
#include "game/events.hpp"
#include "game/modules/SceneRouter.hpp"
#include "game/modules/USER_Handler.hpp"
#include "game/params.hpp"
#include "support/game_fakes.hpp"
#include "support/host_fixture.hpp"
#include "support/user_stand_in.hpp"

namespace {

// Each row names a setting text and whether it parses. An accepted text must give the row's rule
// and delay, and a refused one must be quoted in the error. Rows for refused texts leave the other
// fields at their defaults, since the loop goes on to the next row before comparing them.
TEST(DemoAutoAnswer, SettingTextsAndTheirRules) {
  struct Case {
    const char* text;
    bool ok;
    bool right = false;
    int button = 0;
    std::int64_t afterMs = 0;
  };
  // The delay may be left out after "always N", where it becomes 1000 ms, but "right" without one
  // is refused. "always 0" and "always 5" lie just outside the buttons 1 to 4, and "after" needs a
  // number before "ms".
  for (const Case& c : {Case{"right after 1500 ms", true, true, 1, 1500}, Case{"right after 0 ms", true, true, 1, 0},
                        Case{"always 2", true, false, 2, 1000}, Case{"always 4 after 300 ms", true, false, 4, 300},
                        Case{"always 5", false}, Case{"always 0", false}, Case{"right", false},
                        Case{"always 2 after ms", false}, Case{"", false}}) {
    SCOPED_TRACE(c.text);
    std::string error;
    auto rule = app::parseAutoAnswer(c.text, &error);
    ASSERT_EQ(rule.has_value(), c.ok);
    if (!rule) {
      EXPECT_NE(error.find(c.text), std::string::npos);
      continue;
    }
    EXPECT_EQ(rule->right, c.right);
    // Under "right" the button comes from the event on screen, so the rule's own number is
    // compared only for the "always" texts.
    if (!c.right) {
      EXPECT_EQ(rule->button, c.button);
    }
    EXPECT_EQ(rule->afterMs, c.afterMs);
  }
}

// A question screen as far as the demo relies on it: four touchable groups
// tagged 1 to 4 somewhere in its view, each taking the press.
class QuestionStandIn final : public engine::Scene {
 public:
  // Lays the groups out two by two: 1 at (300, 700), 2 at (700, 700), 3 at (300, 1100) and 4 at
  // (700, 1100). Centres 400 apart with rects of 300 leave a gap of 100, so a touch inside one
  // button can't land on its neighbour.
  void create(engine::SceneEvent&) override {
    auto grid = engine::newGroup(view.get());
    for (int i = 1; i <= 4; ++i) {
      auto button = engine::newGroup(grid.get());
      engine::newRect(button.get(), 0, 0, 300, 300);
      button->x = i % 2 ? 300 : 700;
      button->y = i <= 2 ? 700 : 1100;
      button->tag = engine::Tag(i);
      // The number is captured by value because the loop variable is gone by the time a touch
      // arrives. Every phase is recorded, so one full press leaves two entries, such as "3 began"
      // and "3 ended".
      button->touchListener = [this, i](engine::TouchEvent& e) {
        presses.push_back(std::to_string(i) + " " + e.phaseName());
        return true;
      };
    }
  }
  std::vector<std::string> presses;
};

struct AutoAnswerFixture : ::testing::Test, testsupport::HostFixture {
  std::shared_ptr<gametest::FakeRouter> router;
  std::shared_ptr<QuestionStandIn> question;
  std::unique_ptr<app::AutoAnswerer> answerer;

  void SetUp() override {
    router = std::make_shared<gametest::FakeRouter>(host->loop());
    host->globals().SceneRouter = router;
    // The factory also stores what it builds, so `question` is null until the question screen is
    // first shown and afterwards points to the latest instance.
    host->scenes().registerScene("q", [this] { return question = std::make_shared<QuestionStandIn>(); });
    host->scenes().registerScene("other", [] { return std::make_shared<engine::Scene>(); });
  }
  // The rule text must be one that parses, because the result is dereferenced unchecked. Call this
  // before show(): the answerer learns of screens only through these two hooks, the shown listener
  // giving the name and the will-show observer giving the event with its parameters.
  void use(const char* rule) {
    answerer = std::make_unique<app::AutoAnswerer>(*host, *app::parseAutoAnswer(rule));
    host->scenes().setShownListener([this](const std::string& s) { answerer->onShown(s); });
    host->scenes().setWillShowObserver(
        [this](engine::Scene&, const engine::SceneEvent& e) { answerer->onWillShow(e); });
  }
  // Routes a screen path onto an engine scene, as the router does.
  void show(const std::string& path, const std::string& scene, game::EventPtr event = nullptr) {
    // The path is set before the scene change, so the hooks that run during the change already
    // find the new one.
    router->current = path;
    engine::SceneOptions options;
    if (event) game::params::event.set(options.params, event);
    host->scenes().gotoScene(scene, options);
    // Brings the scene change to its end without using up any of the answer delay: the tests count
    // their milliseconds from the return of this call.
    host->loop().settle();
  }
};

}  // namespace

// Checks both sides of the delay: nothing at 699 ms, the press at 700 ms. The 5000 ms that follow
// prove that the press isn't repeated. `answered` counts questions and not touch phases, hence 1
// beside two recorded entries.
TEST_F(AutoAnswerFixture, PressesTheChosenButtonOnceAfterTheDelay) {
  use("always 3 after 700 ms");
  show(app::kQuestionScreen, "q");
  host->loop().advance(699);
  EXPECT_TRUE(question->presses.empty());
  host->loop().advance(1);
  EXPECT_EQ(question->presses, (std::vector<std::string>{"3 began", "3 ended"}));
  host->loop().advance(5000);
  EXPECT_EQ(question->presses.size(), 2u);
  EXPECT_EQ(answerer->answered(), 1);
}

// The event travels in the scene's parameters: rightAnswer 4 must end as a press on the group
// tagged 4.
TEST_F(AutoAnswerFixture, PressesTheRightAnswerOfTheQuestionOnScreen) {
  use("right after 200 ms");
  auto e = std::make_shared<game::EventRecord>();
  e->eventType = game::EVENT_TYPE_QUESTION;
  e->rightAnswer = 4;
  show(app::kQuestionScreen, "q", e);
  host->loop().advance(200);
  EXPECT_EQ(question->presses, (std::vector<std::string>{"4 began", "4 ended"}));
  // A survey has no right answer: the first button.
  question->presses.clear();
  auto survey = std::make_shared<game::EventRecord>();
  survey->eventType = game::EVENT_TYPE_SURVEY;
  // Passing through another screen makes the question screen appear a second time, now with the
  // survey as its event.
  show("scenes/waitingScreen", "other", e);
  show(app::kQuestionScreen, "q", survey);
  host->loop().advance(200);
  EXPECT_EQ(question->presses, (std::vector<std::string>{"1 began", "1 ended"}));
}

// The first showing lasts 400 of its 1000 ms, and a press left pending would fall within the 2000
// ms spent on the other screen. The second showing must wait its full 1000 ms, with no credit for
// the earlier 400. Only that one counts as answered.
TEST_F(AutoAnswerFixture, AScreenLeftOrShownAnewBeforeTheDelayGetsNoEarlyPress) {
  use("always 2 after 1000 ms");
  show(app::kQuestionScreen, "q");
  host->loop().advance(400);
  show("scenes/waitingScreen", "other");  // left: no press
  host->loop().advance(2000);
  EXPECT_TRUE(question->presses.empty());
  show(app::kQuestionScreen, "q");
  host->loop().advance(999);
  EXPECT_TRUE(question->presses.empty());
  host->loop().advance(1);
  EXPECT_EQ(question->presses.size(), 2u);
  // Other screens are never pressed.
  EXPECT_EQ(answerer->answered(), 1);
}

namespace {

// The session as far as the tour sees it: a guest whose sign-in succeeds
// (or shows an alert) a second later.
class SessionStandIn final : public testsupport::UserStandIn {
 public:
  explicit SessionStandIn(engine::Loop& loop) : loop_(loop) {}
  void Init(game::UserCallback cb) override { cb(); }
  // The attempt is counted at once, while its outcome comes 1000 ms later on the loop's clock.
  // `alert` is looked up at that later moment; if set, it replaces the whole success path, so the
  // user stays a guest and onSuccess isn't called. The failure callback is never used.
  void LOGIN(game::UserCallback onSuccess, game::UserCallback) override {
    ++logins;
    loop_.after(1000, [this, onSuccess] {
      if (alert) return alert();
      // The user stops being a guest before onSuccess runs, so whatever the callback opens already
      // finds a signed-in user.
      isGuest = false;
      USER_INFO.fbID = "100004567890123";
      onSuccess();
    });
  }

  int logins = 0;
  std::function<void()> alert;  // set: the sign-in shows an alert instead

 private:
  engine::Loop& loop_;
};

// A router whose screen paths are the engine's scene names.
class PathRouter final : public game::SceneRouterApi {
 public:
  // Holds the scene manager by reference, so the host that owns it must outlive the router.
  explicit PathRouter(engine::SceneManager& scenes) : scenes_(scenes) {}
  void gotoScene(const std::string& path, engine::SceneOptions o) override {
    scenes_.gotoScene(path, std::move(o));
  }
  void showOverlay(const std::string& path, engine::SceneOptions o) override {
    scenes_.showOverlay(path, std::move(o));
  }
  void hideOverlay(bool recycleOnly, const std::string& effect, std::int64_t ms) override {
    scenes_.hideOverlay(recycleOnly, effect, ms);
  }
  std::shared_ptr<engine::Scene> getScene(const std::string& path) override { return scenes_.getScene(path); }
  std::optional<std::string> getSceneName(const std::string& kind) override { return scenes_.getSceneName(kind); }
  void removeScene(const std::string&) override {}
  // Gives the path back unchanged, so no screen is redirected to another one.
  std::optional<std::string> Next_Scene_Handler(const std::string& path) override { return path; }

 private:
  engine::SceneManager& scenes_;
};

// The screens the tour walks, each control a touchable rect with its tag;
// every release is written to `pressed` ("screen control").
struct Screens {
  std::vector<std::string> pressed;
};

// One class plays all the screens: the tags decide its controls and `act` what a release does. It
// keeps a reference to the shared Screens record, so presses on different screens end up in one
// list in the order they happened.
class StandIn final : public engine::Scene {
 public:
  using Act = std::function<void(const std::string& tag)>;
  StandIn(std::string name, Screens& log, std::vector<std::string> tags, Act act)
      : name_(std::move(name)), log_(log), tags_(std::move(tags)), act_(std::move(act)) {}
  void create(engine::SceneEvent&) override {
    double y = 200;
    for (const auto& tag : tags_) {
      // y grows before it is used, so the controls sit at 450, 700 and 950. With a height of 200
      // they stay 50 apart and can't take each other's touches.
      auto control = engine::newRect(view.get(), 540, y += 250, 600, 200);
      control->tag = tag;
      control->touchListener = [this, tag](engine::TouchEvent& e) {
        // Only the release counts, so one press gives one entry. It is written before act_ runs
        // and so precedes anything that act_ sets off. An empty act_ is allowed.
        if (e.phase == engine::TouchPhase::Ended) {
          log_.pressed.push_back(name_ + " " + tag);
          if (act_) act_(tag);
        }
        return true;
      };
      controls[tag] = control;
    }
  }
  std::map<std::string, std::shared_ptr<engine::DisplayObject>> controls;

 private:
  std::string name_;
  Screens& log_;
  std::vector<std::string> tags_;
  Act act_;
};

struct MenuTourFixture : ::testing::Test, testsupport::HostFixture {
  Screens screens;
  std::shared_ptr<SessionStandIn> user;
  std::shared_ptr<StandIn> menu, highScores;
  std::unique_ptr<app::MenuTour> tour;
  int rowsSeen = 0;
  engine::LogCapture log;

  void SetUp() override {
    auto& G = host->globals();
    user = std::make_shared<SessionStandIn>(host->loop());
    G.USER = user;
    G.SceneRouter = std::make_shared<PathRouter>(host->scenes());
    auto slide = [](const char* effect) {
      engine::SceneOptions o;
      o.effect = effect;
      o.time = 400;
      return o;
    };
    // The scene callbacks keep this reference and not the shared pointer, so G.SceneRouter must
    // not be replaced while the scenes are in use.
    auto& router = *G.SceneRouter;
    host->scenes().registerScene(app::kMainMenu, [this, slide, &router] {
      // "signupBtn" opens the settings only through LOGIN's success callback, so a sign-in that
      // fails or hangs never shows them. "Play" has no action here: its recorded press is the end
      // of the walk.
      auto act = [this, slide, &router](const std::string& tag) {
        auto settings = [slide, &router] { router.showOverlay(app::kUserSettings, slide("fade")); };
        if (tag == "signupBtn") user->LOGIN(settings, {});
        if (tag == "HighScores") router.gotoScene(app::kHighScores, slide("fromBottom"));
      };
      const std::vector<std::string> tags{"signupBtn", "HighScores", "Play"};
      return menu = std::make_shared<StandIn>("menu", screens, tags, act);
    });
    host->scenes().registerScene(app::kUserSettings, [this, &router] {
      return std::make_shared<StandIn>("settings", screens, std::vector<std::string>{"done"},
                                       [&router](const std::string&) { router.hideOverlay(true, "fade", 400); });
    });
    // The rows come in two seconds after the screen (addRowsLater).
    host->scenes().registerScene(app::kHighScores, [this, slide, &router] {
      return highScores = std::make_shared<StandIn>(
                 "highScores", screens, std::vector<std::string>{"back"},
                 [slide, &router](const std::string&) { router.gotoScene(app::kMainMenu, slide("slideDown")); });
    });
  }
  void addRowsLater() {
    // `highScores` is read when the timer fires, by which time the screen has been built. The
    // delay makes the tour meet the screen while it is still empty, so it has to wait for the four
    // rows before it goes back.
    host->loop().after(2000, [this] {
      engine::TableViewOptions o;
      o.width = 900;
      o.height = 600;
      o.top = 1300;
      auto table = host->ui().newTableView(o);
      highScores->view->insert(table);
      for (int i = 0; i < 4; ++i) table->insertRow();
    });
  }
  // The listener is set before start(), so the tour can't miss a screen. It looks up `tour` at
  // each call and must therefore not fire before the tour exists. The 20,000 ms limit is the "20
  // s" in the logged timeout message.
  void use(bool signIn) {
    app::MenuTour::Options o;
    o.signIn = signIn;
    o.stepTimeoutMs = 20'000;
    o.onRows = [this] { ++rowsSeen; };
    tour = std::make_unique<app::MenuTour>(*host, std::move(o));
    host->scenes().setShownListener([this](const std::string& s) {
      if (s == app::kHighScores) addRowsLater();
      tour->onShown(s);
    });
    tour->start();
  }
  // The guest flag is set before the menu is routed, because the tour chooses between sign-in and
  // high scores by it once the menu is there.
  void showMenu(bool guest = true) {
    user->isGuest = guest;
    engine::SceneOptions o;
    o.effect = "fromBottom";
    o.time = 400;
    host->globals().SceneRouter->gotoScene(app::kMainMenu, o);
  }
};

}  // namespace

// Walks the whole route. Three seconds without a menu must leave the tour idle, and the later 30 s
// cover the sign-in's 1 s, the rows' 2 s and the 400 ms transitions.
TEST_F(MenuTourFixture, SignsInVisitsTheHighScoresWithTheirRowsThenPlays) {
  use(true);
  host->loop().advance(3000);  // the packages are still coming: nothing pressed
  EXPECT_TRUE(screens.pressed.empty());
  showMenu();
  host->loop().advance(30'000);
  EXPECT_EQ(screens.pressed, (std::vector<std::string>{"menu signupBtn", "settings done", "menu HighScores",
                                                       "highScores back", "menu Play"}));
  EXPECT_EQ(user->logins, 1);
  EXPECT_EQ(rowsSeen, 1);
  EXPECT_EQ(tour->step(), app::MenuTour::Step::Done);
  EXPECT_TRUE(log.contains("demo: the high scores show 4 rows"));
}

// The tour is told to sign in, yet a user who is no guest skips that step: no login is attempted
// and the settings are never opened.
TEST_F(MenuTourFixture, ARegisteredUserAtTheStartGoesStraightToTheHighScores) {
  use(true);
  showMenu(false);
  host->loop().advance(30'000);
  EXPECT_EQ(screens.pressed, (std::vector<std::string>{"menu HighScores", "highScores back", "menu Play"}));
  EXPECT_EQ(user->logins, 0);
}

TEST_F(MenuTourFixture, TheAccountMovesToThisDeviceWhenTheSignInAsks) {
  auto& G = host->globals();
  // The tour has to tell this alert from a failure, so the string table's title and the alert's
  // title below are both "move".
  G.STRINGS = std::make_shared<game::StringTable>(nlohmann::ordered_json{
      {"Already_Registered_with_Other_Device", {{"title", "move"}, {"body", "b"}, {"btn1", "yes"}, {"btn2", "no"}}}});
  user->alert = [this, &G] {
    host->ui().showAlert("move", "b", {"yes", "no"}, [this, &G](const engine::AlertEvent& e) {
      // Only index 1 completes the move. With any other answer the user would stay a guest and the
      // settings would never open, leaving the tour without its next step.
      if (e.index != 1) return;
      user->isGuest = false;
      G.SceneRouter->showOverlay(app::kUserSettings);
    });
  };
  use(true);
  showMenu();
  host->loop().advance(30'000);
  EXPECT_TRUE(log.contains("demo: the account moves to this device"));
  EXPECT_EQ(tour->step(), app::MenuTour::Step::Done);
  EXPECT_EQ(screens.pressed.back(), "menu Play");
}

// The title "failed" isn't the move question's, so the tour must stop at once, quote the title in
// the log and press nothing more.
TEST_F(MenuTourFixture, AnyOtherAlertDuringTheSignInEndsTheTour) {
  user->alert = [this] { host->ui().showAlert("failed", "b", {"again", "no"}); };
  use(true);
  showMenu();
  host->loop().advance(30'000);
  EXPECT_EQ(screens.pressed, std::vector<std::string>{"menu signupBtn"});
  EXPECT_EQ(tour->step(), app::MenuTour::Step::Failed);
  EXPECT_TRUE(log.contains("demo: the sign-in failed (\"failed\"); the tour ends"));
}

// Waiting for a person has no time limit: 60 s pass, three times the step timeout, and the tour is
// still waiting. The flag then changes without any new screen being shown, so the tour has to
// notice it by itself. It goes straight to Play, without the high scores.
TEST_F(MenuTourFixture, InAWindowThePersonSignsInAndPlayFollows) {
  use(false);
  showMenu();
  host->loop().advance(60'000);
  EXPECT_TRUE(screens.pressed.empty());
  EXPECT_EQ(tour->step(), app::MenuTour::Step::WaitForPerson);
  user->isGuest = false;  // the person signed in and closed the settings
  host->loop().advance(3000);
  EXPECT_EQ(screens.pressed, std::vector<std::string>{"menu Play"});
}

// An alert function that does nothing leaves the sign-in without success or message. The 25 s
// outlast the 20 s limit and leave 5 s for the menu's entry and the first press.
TEST_F(MenuTourFixture, AStepThatNeverComesEndsTheTourLogged) {
  user->alert = [] {};  // the sign-in never ends
  use(true);
  showMenu();
  host->loop().advance(25'000);
  EXPECT_EQ(screens.pressed, std::vector<std::string>{"menu signupBtn"});
  EXPECT_EQ(tour->step(), app::MenuTour::Step::Failed);
  EXPECT_TRUE(log.contains("demo: the user settings did not come within 20 s; the tour ends"));
}
