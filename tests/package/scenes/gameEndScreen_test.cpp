// The game-end screen: the grade by the unrounded share of right answers,
// the final score in the box and in the analytics event while the running
// score goes back to 0, and the next game 10 s later unless the player
// leaves first.
#include <cmath>

#include "engine/ads.hpp"
#include "engine/device.hpp"
#include "engine/ui.hpp"
#include "game/modules/Appodeal.hpp"
#include "game/modules/eventsManager.hpp"
#include "game_screens.hpp"
#include "support/programme.hpp"

namespace {

using screentest::GameScreens;

constexpr const char* kGameEnd = "scenes/gameEndScreen";

struct GameEnd : GameScreens {
  // The settings go through to the base because the host is built there; a value set in a derived
  // constructor's body would come after start-up.
  explicit GameEnd(engine::Settings settings = {}) : GameScreens("IL", std::move(settings)) {
    G().IS_DEBUG = false;  // the release's restart
  }

  // A parsed programme of that many questions, with a poll and a text beside them.
  void programmeOf(int questions) {
    // The start grows by 30 before each use, so the first question begins at 2000000030. The poll
    // and the text take ids 90 and 91, below the questions' 100 and up, and must not be counted as
    // questions.
    std::vector<testsupport::ProgrammeEvent> events;
    double start = 2'000'000'000;
    for (int i = 0; i < questions; ++i) events.push_back(testsupport::question(100 + i, start += 30, 20));
    events.push_back(testsupport::poll(90, start += 30, 20));
    events.push_back(testsupport::text(91, start += 30, 10));
    // The id is raised before use, so the first programme has id 2 and a test that calls this
    // again gets a different game each time.
    host->storage().write(engine::BaseDir::Documents, G().EVENTS_FILE_NAME,
                          testsupport::programmeXml(++gameId, 2'000'000'000, events));
    // A failed ASSERT leaves this helper but not the test that called it, so the test goes on and
    // may report further failures.
    ASSERT_TRUE(G().eventsManager->parseXML().hasEvents);
    ASSERT_EQ(G().eventsManager->getNumOfQuestions(), questions);
  }
  std::shared_ptr<engine::Scene> showGameEnd() { return route(kGameEnd, {}, "fromBottom", 400); }
  // The names are joined on purpose: two grade pictures at once give a text that equals none of
  // the expected names, and no picture gives "".
  std::string tier() {
    std::string found;
    for (const char* name : {"vorello-scorers.png", "junior-scorers.png", "low-scorers.png"})
      if (!imagesOf(kGameEnd, name).empty()) found += name;
    return found;
  }
  std::vector<std::string> analytics() {
    std::vector<std::string> out;
    for (const auto& l : log.lines())
      if (l.starts_with("analytics: ")) out.push_back(l);
    return out;
  }
  double gameId = 1;
};

engine::Settings withAdKey() {
  engine::Settings s;
  s.set("device.platformName", "Android");
  s.set("ads.appKey.android", "00112233445566778899aabbccddeeff0011223344556677");
  return s;
}

// Advertising switched on, as a start-up with ads would leave it.
struct GameEndWithAds : GameEnd {
  // The settings must already hold the platform and the key when the base builds the host. The
  // switch is then turned before the module runs, and the short advance lets pending work of the
  // start-up finish.
  GameEndWithAds() : GameEnd(withAdKey()) {
    G().TURN_ADS_OFF = false;
    G().APPODEAL = runModule<game::AppodealApi>("Appodeal");
    loop().advance(1);
  }
  // Counts whole lines that are equal to the text, not lines that merely contain it, so "once" can
  // be checked exactly.
  int lines(const std::string& line) {
    const auto all = log.lines();
    return static_cast<int>(std::count(all.begin(), all.end(), line));
  }
};

}  // namespace

TEST_F(GameEnd, TheGradeFollowsTheUnroundedShareOfRightAnswers) {
  struct Case {
    int right, questions;
    const char* tier;
  };
  // The pairs close in on the two limits: 17 of 19 is 89.47 and gets the top grade while 89 of 100
  // does not, and 9 of 13 is 69.23 and gets the middle one while 69 of 100 does not. Rounding to
  // whole percents first would make each pair equal. 0 of 0 must still give a grade.
  const std::vector<Case> cases = {
      {9, 10, "vorello-scorers.png"},  {17, 19, "vorello-scorers.png"}, {10, 10, "vorello-scorers.png"},
      {89, 100, "junior-scorers.png"}, {8, 9, "junior-scorers.png"},    {7, 10, "junior-scorers.png"},
      {9, 13, "junior-scorers.png"},   {69, 100, "low-scorers.png"},    {0, 5, "low-scorers.png"},
      {0, 0, "low-scorers.png"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.right) + " of " + std::to_string(c.questions));
    programmeOf(c.questions);
    game->correct = c.right;
    showGameEnd();
    EXPECT_EQ(tier(), c.tier);
    EXPECT_EQ(imagesOf(kGameEnd, "GAMEOVER.png").size(), 1u);
    // Leaving ends the visit, so the next case is graded on a new one and its pictures are not
    // mixed with this case's.
    leaveFor();
    EXPECT_EQ(tier(), "") << "the tier goes as the screen leaves";
  }
}

TEST_F(GameEnd, TheEventCarriesTheFinalScoreAndTheShareAndTheRunningScoreIsThenZero) {
  programmeOf(19);
  game->correct = 17;
  // The running score may be held as text; the event must still carry it as the number 1480, while
  // the box shows the same digits after its label.
  G().userMainScore = std::string("1480");
  showGameEnd();
  EXPECT_EQ(scoreText(kGameEnd), G().STRINGS->text("YOUR_SCORE") + "1480");
  EXPECT_EQ(scoreNumber(G().userMainScore), 0);
  auto events = analytics();
  ASSERT_EQ(events.size(), 1u);
  // The log line is a fixed prefix followed by the JSON, so it is split at the first brace and the
  // two parts are checked separately.
  auto json = nlohmann::json::parse(events[0].substr(events[0].find('{')));
  EXPECT_EQ(events[0].substr(0, events[0].find('{')), "analytics: VORELLO GAME> Finished Game ");
  EXPECT_EQ(json["Score"], 1480);
  EXPECT_DOUBLE_EQ(json["Correct Precent %"].get<double>(), 17 * 100.0 / 19);
  EXPECT_EQ(sounds.plays.size(), 1u);
  EXPECT_TRUE(sounds.plays.back().path.ends_with("sounds/RockEnd.mp3"));
}

// With no questions the share would be 0 divided by 0. The JSON library writes a NaN as null, so
// the log is searched for that word too.
TEST_F(GameEnd, AProgrammeWithoutQuestionsGradesLowAndLogsNoNaN) {
  programmeOf(0);
  showGameEnd();
  EXPECT_EQ(tier(), "low-scorers.png");
  for (const auto& l : log.lines()) {
    EXPECT_EQ(l.find("nan"), std::string::npos) << l;
    EXPECT_EQ(l.find("NaN"), std::string::npos) << l;
    EXPECT_EQ(l.find("null"), std::string::npos) << l;
  }
  auto events = analytics();
  ASSERT_EQ(events.size(), 1u);
  auto json = nlohmann::json::parse(events[0].substr(events[0].find('{')));
  EXPECT_EQ(json["Correct Precent %"], 0);
}

TEST_F(GameEnd, TheNextGameStartsTenSecondsLaterWithTheScreenKeptAwake) {
  programmeOf(3);
  G().appState = game::APP_STATE_MENU;  // as the game leaves it over
  showGameEnd();  // fully shown within one frame after 400 ms; 450 ms have passed
  // The idle timer is turned on by hand once the screen is up, so finding it off later proves that
  // the restart path turned it off.
  host->device().setIdleTimer(true);
  // About 50 ms of the ten seconds are already gone, so 9900 more stops just short of the restart
  // and the next 100 passes it.
  loop().advance(9'900);
  EXPECT_EQ(calls("init"), 0);
  loop().advance(100);
  EXPECT_EQ(calls("init"), 1);
  EXPECT_FALSE(host->device().idleTimer());
  loop().advance(30'000);
  EXPECT_EQ(calls("init"), 1) << "one restart per visit";
}

TEST_F(GameEnd, BackWithinTheTenSecondsStopsTheRestart) {
  programmeOf(3);
  showGameEnd();
  loop().advance(4'000);
  auto back = backButton(viewOf(kGameEnd));
  ASSERT_TRUE(back);
  auto at = engine::Display::centerOf(*back);
  display().touch(engine::TouchPhase::Began, at.x, at.y);
  display().touch(engine::TouchPhase::Ended, at.x, at.y);
  EXPECT_EQ(calls("quit"), 1);
  EXPECT_EQ(G().appState, game::APP_STATE_MENU);
  // 24 s after the screen was shown the restart time is long past, so a timer that survived the
  // back button would show up here as an init call.
  loop().advance(20'000);
  EXPECT_EQ(calls("init"), 0);
  EXPECT_EQ(current(), "scenes/newMainMenu");
}

TEST_F(GameEnd, ALaterVisitStartsAfresh) {
  programmeOf(10);
  game->correct = 10;
  G().userMainScore = std::string("900");
  showGameEnd();
  leaveFor();
  game->correct = 0;
  G().userMainScore = std::string("40");
  showGameEnd();
  EXPECT_EQ(tier(), "low-scorers.png");
  EXPECT_EQ(scoreBoxes(kGameEnd), 1);
  EXPECT_EQ(scoreText(kGameEnd), G().STRINGS->text("YOUR_SCORE") + "40");
  EXPECT_EQ(imagesOf(kGameEnd, "GAMEOVER.png").size(), 1u);
  // By now more than ten seconds have passed since the first visit but not since the second, so an
  // init call here could come only from the first visit's timer.
  loop().advance(9'900);
  EXPECT_EQ(calls("init"), 0) << "the first visit's timer went with it";
  loop().advance(100);
  EXPECT_EQ(calls("init"), 1);
}

TEST_F(GameEnd, TheDebugBuildShowsAnAlertInsteadOfTheTimer) {
  // The fixture's constructor turned the debug flag off; it has to be on before the screen is
  // shown, as the choice between alert and timer is made on showing it.
  G().IS_DEBUG = true;
  programmeOf(2);
  showGameEnd();
  auto alerts = host->ui().alerts();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].title, "DEBUG");
  EXPECT_EQ(alerts[0].message, "No timer to Main Menu.");
  EXPECT_EQ(alerts[0].buttons, std::vector<std::string>{"OK"});
  loop().advance(20'000);
  EXPECT_EQ(calls("init"), 0);
}

TEST_F(GameEndWithAds, TheRestartWaitsForTheInterstitialBehindTheNotice) {
  // An ad must be ready before the timer ends, otherwise the restart takes the path of the next
  // test and no notice appears.
  host->ads().setFill(true);
  loop().advance(1);
  programmeOf(3);
  showGameEnd();
  // The steps follow one another: the notice comes up at ten seconds, its callback shows the ad
  // within 250 ms, and closing the ad is what lets init run. The last 450 ms also give the notice
  // time to leave.
  loop().advance(10'000);
  EXPECT_EQ(G().SceneRouter->getSceneName("overlay"), game::PRE_AD_OVERLAY);
  loop().advance(250);
  EXPECT_EQ(lines("CALL CALLBACK FROM SCENE"), 1);
  ASSERT_EQ(host->ads().shown().size(), 1u);
  EXPECT_EQ(calls("init"), 0) << "the next game waits for the ad";
  host->ads().closeAd(engine::kAdInterstitial);
  loop().advance(450);
  EXPECT_EQ(calls("init"), 1);
  EXPECT_EQ(G().SceneRouter->getSceneName("overlay"), std::nullopt);
  loop().advance(30'000);
  EXPECT_EQ(calls("init"), 1);
  EXPECT_EQ(lines("CALL CALLBACK FROM SCENE"), 1);
}

TEST_F(GameEndWithAds, WithNoAdReadyTheRestartFollowsTheTimer) {
  // Fill was never switched on, so the attempt to show an ad is turned down and the restart comes
  // in the same advance, with no notice left in the overlay.
  programmeOf(3);
  showGameEnd();
  loop().advance(10'000);
  EXPECT_EQ(calls("init"), 1);
  EXPECT_TRUE(log.contains("**** CANNOT SHOW. NOT LOADED YET"));
  EXPECT_EQ(G().SceneRouter->getSceneName("overlay"), std::nullopt);
}
