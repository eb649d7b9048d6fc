// The question screen as the game routes to it, on the launcher's host with
// the built screen, furniture, sounds and string table: the buttons and
// their looks, the touch phases around the game's tick, the points of a
// right answer by the time of its release, the mini-game bonus, what a
// registered player sends (a guest never), Back, the time bar and the
// events the screen does not serve.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "GameManager.hpp"
#include "menu_host.hpp"
#include "engine/ui.hpp"
#include "game/EventRecord.hpp"
#include "game/modules/SceneRouter.hpp"
#include "game/modules/eventsManager.hpp"
#include "game/modules/gameManager.hpp"
#include "game/screens.hpp"
#include "support/game_fakes.hpp"
#include "support/game_host.hpp"
#include "support/play_recorder.hpp"
#include "support/screen_fakes.hpp"

namespace {

using engine::TouchPhase;

const std::string kPath = "scenes/questionScreen";

game::EventPtr question(double id = 101, std::optional<double> right = 2, double points = 100) {
  return testsupport::fourAnswerQuestion(id, right, points);
}

struct QuestionScreen : ::testing::Test, testsupport::GameHost {
  std::shared_ptr<testsupport::RecordingGame> game = std::make_shared<testsupport::RecordingGame>();
  std::shared_ptr<testsupport::AnswerLog> events = std::make_shared<testsupport::AnswerLog>();
  testsupport::PlayRecorder sounds{host->audio()};
  std::int64_t shownAt = 0;

  QuestionScreen() : GameHost({}, engine::HttpBackend::Fake) {
    G().gameManager = game;
    G().eventsManager = events;
    G().hostName = "http://game.test";
    // The session: a guest until a test says otherwise.
    user->USER_INFO.fbID = "10157";
    G().USER = user;
  }
  std::shared_ptr<menutest::FakeUser> user = std::make_shared<menutest::FakeUser>();

  // Routes to the screen as the game does and lets the cross-fade end.
  void show(const game::EventPtr& e) {
    engine::SceneOptions o;
    o.effect = "crossFade";
    o.time = 400;
    if (e) game::params::event.set(o.params, e);
    G().SceneRouter->gotoScene(kPath, o);
    auto s = screen();
    while (!s->isShown()) loop().advance(1);
    shownAt = loop().nowMs();
  }
  std::shared_ptr<engine::Scene> screen() { return G().SceneRouter->getScene(kPath); }
  std::shared_ptr<engine::Group> button(int i) {
    for (const auto& c : screen()->view->children())
      if (c->tag == engine::Tag(i)) return std::dynamic_pointer_cast<engine::Group>(c);
    return nullptr;
  }
  std::shared_ptr<engine::DisplayObject> backButton() {
    for (const auto& c : screen()->view->children())
      if (c->tag == engine::Tag("back")) return c;
    return nullptr;
  }
  // The look on top: "N", "ON" or "OFF" (the topmost visible picture).
  std::string lookOf(int i) {
    auto g = button(i);
    for (auto it = g->children().rbegin(); it != g->children().rend(); ++it)
      if ((*it)->isVisible) {
        auto img = std::dynamic_pointer_cast<engine::Image>(*it);
        auto name = img->path.substr(img->path.rfind('_') + 1);
        return name.substr(0, name.find('.'));
      }
    return "";
  }
  engine::Point at(int i) { return engine::Display::centerOf(*button(i)); }
  void touch(TouchPhase phase, engine::Point p, int id = 0) { host->display().touch(phase, p.x, p.y, id); }
  void answer(int i) {
    touch(TouchPhase::Began, at(i));
    touch(TouchPhase::Ended, at(i));
  }
  std::vector<std::string> played() {
    std::vector<std::string> out;
    for (const auto& p : sounds.plays) out.push_back(p.path);
    return out;
  }
  // Presses and releases the back button of this screen, on screen or
  // fading away, whatever lies over it.
  void tapBackOfThisScreen() {
    auto back = backButton();
    for (auto phase : {TouchPhase::Began, TouchPhase::Ended}) {
      engine::TouchEvent e;
      e.phase = phase;
      e.target = back;
      back->touchListener(e);
    }
  }
  std::optional<std::string> currentPath() { return G().SceneRouter->getSceneName("current"); }
};

TEST_F(QuestionScreen, FourButtonsInTwoRowsAroundTheCentreAllShowingTheirOffLook) {
  show(question());
  const std::map<int, engine::Point> centres = {{1, {340, 760}}, {2, {740, 760}}, {3, {340, 1160}}, {4, {740, 1160}}};
  for (const auto& [i, c] : centres) {
    SCOPED_TRACE(i);
    auto b = button(i);
    ASSERT_TRUE(b);
    EXPECT_DOUBLE_EQ(b->x, c.x);
    EXPECT_DOUBLE_EQ(b->y, c.y);
    ASSERT_EQ(b->numChildren(), 3u);
    const char* looks[] = {"_N.png", "_ON.png", "_OFF.png"};
    for (int k = 0; k < 3; ++k) {
      auto img = std::dynamic_pointer_cast<engine::Image>(b->children()[k]);
      EXPECT_TRUE(img->path.ends_with("QuestionScreen/OP" + std::to_string(i) + looks[k])) << img->path;
      EXPECT_DOUBLE_EQ(img->width, 350);
      EXPECT_TRUE(img->isVisible);
    }
    EXPECT_EQ(lookOf(i), "OFF");
  }
  EXPECT_EQ(played(), std::vector<std::string>{"sounds/question.mp3"});
  EXPECT_TRUE(host->ui().alerts().empty());
}

TEST_F(QuestionScreen, RightAnswerPointsByTheTimeOfItsRelease) {
  struct Row {
    std::int64_t releaseMs;
    double points;
  };
  // A question worth 100 points; the first rows are the worked values.
  const Row rows[] = {{0, 203},    {250, 200},  {500, 198},  {749, 195},  {750, 185},
                      {1250, 180}, {2749, 155}, {2750, 145}, {4750, 105}, {5249, 100},
                      {5250, 100}, {9000, 100}, {100, 202},  {1749, 175}, {1750, 165}};
  double total = 0;
  int count = 0;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.releaseMs);
    show(question(101 + count));
    loop().advance(row.releaseMs);
    answer(2);
    total += row.points;
    ++count;
    EXPECT_EQ(G().userMainScore, ScoreValue(game::HeaderValue::numberText(total)));
    EXPECT_EQ(game->correct, count);
    loop().advance(1000);  // the resume, the cross-fade away
  }
}

TEST_F(QuestionScreen, PressHoldsTheTickUntilHalfASecondAfterTheRelease) {
  show(question());
  touch(TouchPhase::Began, at(3));
  EXPECT_EQ(game->calls, std::vector<std::string>{"pause"});
  EXPECT_EQ(lookOf(3), "ON");
  loop().advance(20'000);  // a finger resting past the slot's end: the game waits
  EXPECT_EQ(game->calls, std::vector<std::string>{"pause"});
  touch(TouchPhase::Ended, at(3));
  EXPECT_EQ(lookOf(3), "ON");
  for (int other : {1, 2, 4}) EXPECT_EQ(lookOf(other), "N") << other;
  EXPECT_EQ(played().back(), "sounds/click.mp3");
  ASSERT_EQ(events->log.size(), 1u);
  EXPECT_EQ(events->log[0], (std::pair<std::optional<double>, int>{101, 3}));
  loop().advance(499);
  EXPECT_EQ(game->calls, std::vector<std::string>{"pause"});
  loop().advance(1);
  EXPECT_EQ(game->calls, (std::vector<std::string>{"pause", "unpause"}));
  // A wrong answer: no points, no count; the screen moves on.
  EXPECT_EQ(G().userMainScore, ScoreValue(0.0));
  EXPECT_EQ(game->correct, 0);
  EXPECT_EQ(currentPath(), "scenes/waitForResultsScreen");
}

TEST_F(QuestionScreen, CancelledTouchChoosesNothingAndResumesAtOnce) {
  show(question());
  touch(TouchPhase::Began, at(2));
  host->display().cancelTouch();
  EXPECT_EQ(game->calls, (std::vector<std::string>{"pause", "unpause"}));
  EXPECT_EQ(lookOf(2), "OFF");
  EXPECT_EQ(host->display().focus(), nullptr);
  EXPECT_TRUE(events->log.empty());
  EXPECT_EQ(currentPath(), kPath);
  // The answer can still be given.
  answer(1);
  EXPECT_EQ(events->log.size(), 1u);
}

TEST_F(QuestionScreen, ReleaseCountsForThePressedButtonWhereverTheFingerIsLifted) {
  show(question());
  touch(TouchPhase::Began, at(2));
  touch(TouchPhase::Moved, at(4));
  EXPECT_EQ(lookOf(4), "OFF");
  touch(TouchPhase::Ended, at(4));
  ASSERT_EQ(events->log.size(), 1u);
  EXPECT_EQ(events->log[0].second, 2);
  EXPECT_EQ(game->correct, 1);
}

TEST_F(QuestionScreen, OneAnswerPerShowingAndOneFingerAtATime) {
  show(question());
  touch(TouchPhase::Began, at(1), 0);
  touch(TouchPhase::Began, at(2), 1);  // a second finger
  touch(TouchPhase::Ended, at(2), 1);
  EXPECT_EQ(game->calls, std::vector<std::string>{"pause"});
  EXPECT_TRUE(events->log.empty());
  touch(TouchPhase::Ended, at(1), 0);
  ASSERT_EQ(events->log.size(), 1u);
  const auto score = G().userMainScore;
  // After the release, before the screen has faded away: nothing reacts.
  answer(2);
  answer(1);
  EXPECT_EQ(events->log.size(), 1u);
  EXPECT_EQ(G().userMainScore, score);
  EXPECT_EQ(game->calls, std::vector<std::string>{"pause"});
}

// The answers a registered player sends, through a game-server client that
// records each call instead of sending it (the rest of the package as
// built).
struct QuestionScreenSending : QuestionScreen {
  QuestionScreenSending() {
    const auto docs = dir / "docs";
    const auto debugDocs = std::filesystem::path(APP_RESOURCES_DIR) / "DebugDocs";
    std::filesystem::create_directories(docs / "modules");
    for (const char* folder : {"pics", "scenes"}) std::filesystem::create_directory_symlink(debugDocs / folder, docs / folder);
    std::filesystem::copy_file(testsupport::fixtureScript("recording_json"), docs / "modules/jsonManager.so");
    G().ROOT_DIR = engine::BaseDir::Documents;
    G().ROOT_PATH = "";
  }
  // One line per answer sent, its arguments joined by '|'.
  std::vector<std::string> sentAnswers() {
    std::vector<std::string> out;
    std::string log = host->storage().read(engine::BaseDir::Temporary, "updateUserScore.log").value_or("");
    for (std::size_t at = 0, end; (end = log.find('\n', at)) != std::string::npos; at = end + 1)
      out.push_back(log.substr(at, end - at));
    return out;
  }
};

TEST_F(QuestionScreenSending, RegisteredPlayerSendsEachAnswerOnceWithAPendingBonus) {
  user->isGuest = false;
  game->bonus = 50;
  show(question(101, 2, 100));
  loop().advance(1250);
  answer(2);  // 180 points
  EXPECT_EQ(G().userMainScore, ScoreValue(std::string("180")));
  EXPECT_FALSE(game->bonus);
  // Game id, Facebook id, device, question, option id, points.
  EXPECT_EQ(sentAnswers(), std::vector<std::string>{"657|10157|" + host->device().deviceId() + "|101|a2|230"});
  answer(2);
  EXPECT_EQ(sentAnswers().size(), 1u);
}

TEST_F(QuestionScreenSending, ABonusRidesOnAWrongAnswerOnlyForARegisteredPlayer) {
  struct Case {
    bool guest;
    std::optional<double> right;  // unset: a poll
    int chosen;
    std::optional<double> bonusAfter;
    std::vector<std::string> scoresSent;
    double runningScore;
  };
  const Case cases[] = {
      {false, 2, 3, std::nullopt, {"50"}, 0},        // wrong: the bonus alone, with the chosen option
      {false, std::nullopt, 1, std::nullopt, {"50"}, 0},  // a poll never counts as right
      {true, 2, 3, 50, {}, 0},                        // a guest's wrong answer keeps it pending
      {true, 2, 2, std::nullopt, {}, 200},            // a guest's right answer uses it, sends nothing
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.guest) + " " + std::to_string(c.chosen));
    user->isGuest = c.guest;
    G().userMainScore = 0.0;
    game->bonus = 50;
    game->correct = 0;
    const auto before = sentAnswers().size();
    show(question(101, c.right));
    loop().advance(250);
    answer(c.chosen);
    EXPECT_EQ(game->bonus, c.bonusAfter);
    auto sent = sentAnswers();
    std::vector<std::string> scores;
    for (std::size_t k = before; k < sent.size(); ++k) {
      const auto& line = sent[k];
      scores.push_back(line.substr(line.rfind('|') + 1));
      EXPECT_TRUE(line.ends_with("|a" + std::to_string(c.chosen) + "|" + scores.back())) << line;
    }
    EXPECT_EQ(scores, c.scoresSent);
    EXPECT_EQ(scoreNumber(G().userMainScore), c.runningScore);
    loop().advance(1000);
  }
}

TEST_F(QuestionScreen, EventsItDoesNotServeRaiseTheAlertAndShowNoButtons) {
  auto answers = [](int n) {
    game::TextList l;
    for (int k = 1; k <= n; ++k) l[k] = "x";
    return l;
  };
  std::vector<std::pair<std::string, game::EventPtr>> cases;
  for (int n : {3, 5, 6}) {
    auto e = question();
    e->answers = answers(n);
    cases.emplace_back(std::to_string(n) + " answers", e);
  }
  auto withImages = question();
  withImages->loadedImgsNames = game::TextList{{1, "event1img1.png"}};
  cases.emplace_back("loaded images", withImages);
  auto withText = question();
  withText->displayQuestionText = true;
  cases.emplace_back("question text", withText);
  G().userMainScore = std::string("380");
  for (const auto& [what, e] : cases) {
    SCOPED_TRACE(what);
    show(e);
    auto alerts = host->ui().alerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].title, "ERROR");
    EXPECT_EQ(alerts[0].message, "Not Ready for this type of event");
    EXPECT_EQ(alerts[0].buttons, std::vector<std::string>{"OK"});
    for (int i = 1; i <= 4; ++i) EXPECT_FALSE(button(i)) << i;
    // The score shows as usual.
    bool scoreShown = false;
    for (const auto& c : screen()->view->children())
      if (auto t = std::dynamic_pointer_cast<engine::Text>(c); t && t->isVisible && t->text.ends_with("380"))
        scoreShown = true;
    EXPECT_TRUE(scoreShown);
    EXPECT_TRUE(host->ui().pressAlertButton(1));
    loop().advance(10);
    EXPECT_TRUE(host->ui().alerts().empty());
    G().SceneRouter->gotoScene("scenes/pleaseWaitScreen");
    loop().advance(10);
  }
  EXPECT_TRUE(events->log.empty());
}

TEST_F(QuestionScreen, WithoutAnEventAMadeUpQuestionAndAScoreOfFifty) {
  show(nullptr);
  EXPECT_EQ(scoreNumber(G().userMainScore), 50);
  ASSERT_TRUE(button(4));
  answer(2);  // right, at once: 1000 + 102.5
  EXPECT_EQ(G().userMainScore, ScoreValue(std::string("1153")));
  ASSERT_EQ(events->log.size(), 1u);
  EXPECT_FALSE(events->log[0].first);
}

TEST_F(QuestionScreen, TheNextQuestionOnTheSameScreenGetsFreshButtonsAndTheRaisedScore) {
  show(question(101));
  auto first = button(1);
  answer(2);
  loop().advance(1000);
  show(question(102));
  EXPECT_NE(button(1), first);
  EXPECT_EQ(first->parent(), nullptr);
  EXPECT_EQ(lookOf(2), "OFF");
  for (const auto& c : screen()->view->children())
    if (auto t = std::dynamic_pointer_cast<engine::Text>(c)) {
      EXPECT_TRUE(t->text.ends_with("203")) << t->text;
    }
  answer(1);
  EXPECT_EQ(events->log.back(), (std::pair<std::optional<double>, int>{102, 1}));
}

TEST_F(QuestionScreen, TimeBarComesWithTheFirstCounterAndDrainsOverTheSecondsLeft) {
  show(question());
  auto counter = std::dynamic_pointer_cast<game::CounterScreen>(screen());
  ASSERT_TRUE(counter);
  auto fillOf = [&]() -> std::shared_ptr<engine::Image> {
    for (const auto& c : screen()->view->children())
      if (auto g = std::dynamic_pointer_cast<engine::Group>(c))
        for (const auto& k : g->children())
          if (auto img = std::dynamic_pointer_cast<engine::Image>(k); img && img->path.ends_with("timer_full.png"))
            return img;
    return nullptr;
  };
  auto frameOf = [&]() -> std::shared_ptr<engine::Image> {
    auto fill = fillOf();
    if (!fill) return nullptr;
    for (const auto& k : fill->parent()->children())
      if (auto img = std::dynamic_pointer_cast<engine::Image>(k); img && img->path.ends_with("timer_empty.png"))
        return img;
    return nullptr;
  };
  EXPECT_FALSE(fillOf());
  counter->UpdateCounter(10);
  auto fill = fillOf();
  auto frame = frameOf();
  ASSERT_TRUE(fill && frame);
  EXPECT_DOUBLE_EQ(frame->width, 850);
  EXPECT_DOUBLE_EQ(fill->width, 1700);
  EXPECT_DOUBLE_EQ(fill->height, frame->height / 2);
  const double left = frame->x - 425;
  EXPECT_DOUBLE_EQ(fill->x, left - 850);
  // In sight: below the visible top, above the upper row of buttons.
  const auto box = frame->contentBounds();
  EXPECT_GT(box.yMin, G()._Actual_Top + 150);
  EXPECT_LT(box.yMax, button(1)->contentBounds().yMin);
  counter->UpdateCounter(9);  // later calls of the showing do nothing
  loop().advance(5000);
  EXPECT_NEAR(fill->x, left - 425, 20);
  loop().advance(5100);
  EXPECT_DOUBLE_EQ(fill->x, left);
  // Hiding removes the bar; the next showing waits for its first counter.
  G().SceneRouter->gotoScene("scenes/pleaseWaitScreen");
  loop().advance(10);
  EXPECT_EQ(fill->parent(), nullptr);
  show(question(102));
  EXPECT_FALSE(fillOf());
}

TEST_F(QuestionScreen, BackQuitsTheGameForTheMainMenu) {
  G().appState = game::APP_STATE_GAME;
  show(question());
  auto back = backButton();
  ASSERT_TRUE(back);
  const auto p = engine::Display::centerOf(*back);
  touch(TouchPhase::Began, {p.x, p.y});
  EXPECT_DOUBLE_EQ(back->xScale, 0.9);
  EXPECT_DOUBLE_EQ(back->alpha, 0.5);
  touch(TouchPhase::Ended, {p.x, p.y});
  EXPECT_DOUBLE_EQ(back->xScale, 1);
  EXPECT_DOUBLE_EQ(back->alpha, 1);
  EXPECT_EQ(G().appState, game::APP_STATE_MENU);
  EXPECT_EQ(game->calls, std::vector<std::string>{"quit"});
  EXPECT_EQ(currentPath(), "scenes/newMainMenu");
}

TEST_F(QuestionScreen, BackWithinHalfASecondOfAnAnswerDropsThePendingResume) {
  show(question());
  answer(2);
  loop().advance(300);
  tapBackOfThisScreen();
  loop().advance(2000);
  EXPECT_EQ(game->calls, (std::vector<std::string>{"pause", "quit"}));
}

// With the real game module: a Back, or a quit from elsewhere (the back
// key), within 500 ms of an answer leaves the quit game's tick stopped.
struct QuestionScreenWithGame : QuestionScreen {
  std::shared_ptr<gametest::FakeJson> json = std::make_shared<gametest::FakeJson>();
  std::shared_ptr<game::GameManager> gm = std::make_shared<game::GameManager>(game::GameManagerDeps{
      .loop = host->loop(),
      .storage = host->storage(),
      .http = host->http(),
      .device = host->device(),
      .transitions = host->transitions(),
      .json = json,
      .router = [this]() -> game::SceneRouterApi& { return *G().SceneRouter; },
      .events = [this]() -> game::EventsManagerApi& { return *events; },
      .globals = G(),
  });
  QuestionScreenWithGame() {
    G().gameManager = gm;
    gm->init();  // waits for the server time with its tick running
  }
};

TEST_F(QuestionScreenWithGame, AQuitWithinHalfASecondOfAnAnswerKeepsTheTickStopped) {
  for (bool byBack : {true, false}) {
    SCOPED_TRACE(byBack ? "back button" : "quit from elsewhere");
    gm->init();
    show(question());
    ASSERT_TRUE(gm->tickRunning());
    touch(TouchPhase::Began, at(2));
    EXPECT_FALSE(gm->tickRunning());
    touch(TouchPhase::Ended, at(2));
    loop().advance(200);
    if (byBack) {
      tapBackOfThisScreen();  // on the screen fading away
      EXPECT_EQ(currentPath(), "scenes/newMainMenu");
    } else {
      gm->quit();
    }
    loop().advance(2000);
    EXPECT_FALSE(gm->tickRunning());
    EXPECT_FALSE(gm->isPaused());
  }
}

}  // namespace
