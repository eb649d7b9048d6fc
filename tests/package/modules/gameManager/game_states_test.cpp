// The game's states, row by row: where the choice of the next event lands
// for each kind of event and clock, what each tick action does with the
// resources state and the time left, and the courses that follow from them.
#include <algorithm>
#include <functional>

#include "game_fixture.hpp"

using namespace gametest;
using namespace game;

namespace {

using Programme = std::function<std::vector<ProgrammeEvent>(double T)>;

// One row of the table below, filled by position, so a new field belongs at the end with a
// default. Rows that need no parameter, error code or game start leave the tail out.
struct LandingCase {
  const char* name;
  // A function of T, because gtest builds the table before any fixture exists, and T is known only
  // once the fixture has read its clock.
  Programme programme;
  int state;                    // the state after the choice
  const char* path;             // the last route, or nullptr for none at all
  std::string effect = "";
  std::int64_t time = 0;
  const char* key = nullptr;    // routing parameter holding a record
  int index = 0;                // ... the record's position
  int errorCode = 0;            // for the error screen: errorCode (state = the state above)
  std::optional<double> gameStart = std::nullopt;  // relative to T; 100 s ago when unset
};

// No test in this file completes a download, so an event with this image stays in WAITING unless
// the test sets its state by hand.
const std::string kImg = "http://img.invalid/a.png";

// Several rows stand in pairs on either side of a limit. A question needs more than 7 s: T - 22 +
// 30 leaves 8 and it is shown, T - 23 + 30 leaves 7 and it is passed over. A text needs more than
// 1 s. When nothing is left to choose right after init, the game lands on closed doors, not on
// game over.
std::vector<LandingCase> landingCases() {
  // The error rows differ in their state because the error is found at different points. Poll
  // results without their poll fail during the choice itself, even before their slot, so the state
  // is still GET_NEXT_EVENT. Question results and pictures fail after their own state has been
  // entered.
  return {
      {"QuestionBeforeItsSlot", [](double T) { return std::vector{question(1, T + 10, 20)}; },
       GAME_STATE_COUNTDOWN, "scenes/waitingScreen", "fromBottom", 400},
      {"PollBeforeItsSlot", [](double T) { return std::vector{poll(1, T + 10, 20)}; }, GAME_STATE_COUNTDOWN,
       "scenes/waitingScreen", "fromBottom", 400},
      {"QuestionWithinItsSlot", [](double T) { return std::vector{question(1, T - 2, 30)}; },
       GAME_STATE_QUESTION, "scenes/questionScreen", "crossFade", 400, "event", 1},
      {"PollWithinItsSlot", [](double T) { return std::vector{poll(1, T - 2, 30)}; }, GAME_STATE_SURVEY,
       "scenes/questionScreen", "crossFade", 400, "event", 1},
      {"QuestionWithEightSecondsLeft", [](double T) { return std::vector{question(1, T - 22, 30)}; },
       GAME_STATE_QUESTION, "scenes/questionScreen", "crossFade", 400, "event", 1},
      {"QuestionWithSevenSecondsLeftIsPassedOver", [](double T) { return std::vector{question(1, T - 23, 30)}; },
       GAME_STATE_DOORS_CLOSED, "scenes/closedDoors", "fromBottom", 400},
      {"ImageQuestionWithinItsSlotWaitsForItsImages",
       [](double T) { return std::vector{question(1, T - 2, 30, 2, {kImg, kImg})}; }, GAME_STATE_QUESTION,
       nullptr},
      {"TextWithTwoSecondsLeft", [](double T) { return std::vector{text(1, T - 8, 10)}; }, GAME_STATE_TEXT,
       "textScreen", "crossFade", 400, "event", 1},
      {"TextWithOneSecondLeftIsPassedOver", [](double T) { return std::vector{text(1, T - 9, 10)}; },
       GAME_STATE_DOORS_CLOSED, "scenes/closedDoors", "fromBottom", 400},
      {"TextBeforeItsSlot", [](double T) { return std::vector{text(1, T + 5, 10)}; }, GAME_STATE_PLEASE_WAIT,
       "scenes/pleaseWaitScreen", "crossFade", 500},
      {"QuestionResults",
       [](double T) { return std::vector{question(1, T - 60, 20), text(2, T - 30, 5), questionResults(3, T - 5, 20)}; },
       GAME_STATE_SHOW_QUESTION_RESULTS, "scenes/resultsScreen", "crossFade", 500, "result", 1},
      {"QuestionResultsPassOverAPollQuestion",
       [](double T) { return std::vector{question(1, T - 60, 20), poll(2, T - 30, 20), questionResults(3, T - 5, 20)}; },
       GAME_STATE_SHOW_QUESTION_RESULTS, "scenes/resultsScreen", "crossFade", 500, "result", 1},
      {"QuestionResultsWithoutAQuestion",
       [](double T) { return std::vector{text(1, T - 60, 5), questionResults(2, T - 5, 20)}; },
       GAME_STATE_SHOW_QUESTION_RESULTS, "scenes/errorScreen", "fromBottom", 400, nullptr, 0,
       ERROR_CODE_NO_QUESTION_FOUND_ON_REVEAL},
      {"PollResultsBeforeTheirSlot",
       [](double T) { return std::vector{poll(1, T - 60, 20), pollResults(2, T + 5, 20, 1)}; },
       GAME_STATE_PLEASE_WAIT, "scenes/pleaseWaitScreen", "crossFade", 500},
      {"PollResultsWithoutTheirPoll", [](double T) { return std::vector{pollResults(2, T + 5, 20, 99)}; },
       GAME_STATE_GET_NEXT_EVENT, "scenes/errorScreen", "fromBottom", 400, nullptr, 0,
       ERROR_CODE_NO_SOURCE_EVENT},
      {"PollResultsNamingAQuestionHaveNoPoll",
       [](double T) { return std::vector{question(1, T - 60, 20), pollResults(2, T - 2, 20, 1)}; },
       GAME_STATE_GET_NEXT_EVENT, "scenes/errorScreen", "fromBottom", 400, nullptr, 0,
       ERROR_CODE_NO_SOURCE_EVENT},
      {"PictureWithItsImageWaitsForIt", [](double T) { return std::vector{picture(1, T - 2, 20, kImg)}; },
       GAME_STATE_PICTURE, nullptr},
      {"PictureWithoutAnImage", [](double T) { return std::vector{picture(1, T - 2, 20, "")}; },
       GAME_STATE_PICTURE, "scenes/errorScreen", "fromBottom", 400, nullptr, 0, ERROR_CODE_NO_URL_FOR_PIC_EVENT},
      {"Video", [](double T) { return std::vector{video(1, T - 2, 20)}; }, GAME_STATE_VIDEO, "videoScreen",
       "crossFade", 400, "event", 1},
      {"ProgrammeCheckWithinItsSlot", [](double T) { return std::vector{recheck(1, T - 2, 20)}; },
       GAME_STATE_CHECK_XML_VERSION, nullptr},
      {"ProgrammeCheckBeforeItsSlot", [](double T) { return std::vector{recheck(1, T + 5, 20)}; },
       GAME_STATE_PLEASE_WAIT, "scenes/pleaseWaitScreen", "crossFade", 500},
      {"UnknownTypeWithinItsSlotShowsPleaseWait", [](double T) { return std::vector{unknownType(1, T - 2, 20)}; },
       GAME_STATE_PLEASE_WAIT, "scenes/pleaseWaitScreen", "crossFade", 500},
      {"UnknownTypeBeforeItsSlot", [](double T) { return std::vector{unknownType(1, T + 5, 20)}; },
       GAME_STATE_PLEASE_WAIT, "scenes/pleaseWaitScreen", "crossFade", 500},
      {"ShowAlreadyOverRightAfterInit", [](double T) { return std::vector{question(1, T - 100, 20)}; },
       GAME_STATE_DOORS_CLOSED, "scenes/closedDoors", "fromBottom", 400},
      {"GameNotStartedYet", [](double T) { return std::vector{question(1, T + 100, 20)}; },
       GAME_STATE_DOORS_CLOSED, "scenes/closedDoors", "fromBottom", 400, nullptr, 0, 0, 60.0},
      {"GameStartingExactlyNow", [](double T) { return std::vector{text(1, T + 5, 20)}; },
       GAME_STATE_PLEASE_WAIT, "scenes/pleaseWaitScreen", "crossFade", 500, nullptr, 0, 0, 0.0},
  };
}

class Landing : public GameFixture, public ::testing::WithParamInterface<LandingCase> {};

}  // namespace

// The clock does not move after startGame, so the state and the route seen here come from the
// choice alone, before any tick has run.
TEST_P(Landing, ChoiceOfTheNextEvent) {
  const auto& c = GetParam();
  // Staying unset differs from 0.0: unset falls back to T - 100 in startGame, while 0.0 is a game
  // that starts at this very second and already counts as started.
  std::optional<double> start;
  if (c.gameStart) start = T + *c.gameStart;
  startGame(c.programme(T), start);
  EXPECT_EQ(state(), c.state);
  // These rows enter their state without a screen, because images or a programme check are still
  // outstanding. Any route at all is a failure, not just a wrong one.
  if (!c.path) {
    EXPECT_TRUE(router->routes.empty()) << "routed to " << lastPath();
    return;
  }
  ASSERT_TRUE(lastRoute());
  const Route& r = *lastRoute();
  EXPECT_EQ(r.path, c.path);
  EXPECT_EQ(r.options.effect, c.effect);
  EXPECT_EQ(r.options.time, c.time);
  // A row names either a record or an error code, and the record wins if both are set. With
  // neither, the route must carry no parameters, so a screen that gains one has to be given a row
  // that says so.
  if (c.key) {
    auto record = eventParam(r, c.key);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->index, c.index);
    // The pointers are compared, not the contents. A screen holding this record therefore sees
    // later changes to it, such as a poll's results.
    EXPECT_EQ(record, events->getEvent(c.index)) << "records are passed by reference";
  } else if (c.errorCode) {
    // A missing parameter reads as -1000 and fails here as well.
    EXPECT_EQ(intParam(r, "errorCode"), c.errorCode);
    EXPECT_EQ(intParam(r, "state"), c.state);
  } else {
    EXPECT_TRUE(r.options.params.empty());
  }
}

// The row's name becomes part of the test's name, so names must be unique within the table and
// consist of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(GameManager, Landing, ::testing::ValuesIn(landingCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// --- tick actions by resources state and time left --------------------------

namespace {

// One row: an event lands normally, its resources state is overwritten, and a single tick runs
// with the given time left. The state and route afterwards show what that tick decided.
struct TickCase {
  const char* name;
  Programme programme;  // lands within the slot of its last event, 30 s left
  int resources;        // forced on the current event (the poll for poll results)
  int secondsLeft;      // L when the tick runs
  int state;            // the state afterwards
  const char* path;     // the route the tick made, or nullptr for none
};

// Each programme ends at T - 2 + 32 = T + 30 with nothing after it, so an event that is dropped
// shows up as GAMEOVER. The exception is an event given up with enough time to be chosen again: a
// picture or poll results with 2 s left are above their least time of 1 s. A question given up at
// 6 s is below its 7 s and cannot return.
std::vector<TickCase> tickCases() {
  // All three programmes have images, so that landing does not show the screen by itself and the
  // forced state is what the tick finds.
  auto q = [](double T) { return std::vector{question(1, T - 2, 32, 2, {kImg, kImg})}; };
  auto p = [](double T) { return std::vector{picture(1, T - 2, 32, kImg)}; };
  // The image belongs to the poll, whose slot is long over. The results event has none of its own;
  // its tick goes by the poll's resources state.
  auto r = [](double T) { return std::vector{poll(1, T - 100, 20, 2, {kImg}), pollResults(2, T - 2, 32, 1)}; };
  const int LOADED = EVENT_RESOURCES_STATE_LOADED, WAITING = EVENT_RESOURCES_STATE_WAITING,
            NONE = EVENT_RESOURCES_STATE_NONE, DONE = EVENT_RESOURCES_STATE_DONE;
  return {
      {"QuestionLoadedWithSevenLeftIsShown", q, LOADED, 7, GAME_STATE_QUESTION, "scenes/questionScreen"},
      {"QuestionLoadedWithSixLeftIsDropped", q, LOADED, 6, GAME_STATE_GAMEOVER, "scenes/gameEndScreen"},
      {"QuestionWaitingWithSevenLeftWaits", q, WAITING, 7, GAME_STATE_QUESTION, nullptr},
      {"QuestionWaitingWithSixLeftGivesUp", q, WAITING, 6, GAME_STATE_GAMEOVER, "scenes/gameEndScreen"},
      {"QuestionDoneAtZeroLeftStays", q, DONE, 0, GAME_STATE_QUESTION, nullptr},
      {"QuestionDoneAfterItsEndMovesOn", q, DONE, -1, GAME_STATE_GAMEOVER, "scenes/gameEndScreen"},
      {"QuestionNoneAfterItsEndMovesOn", q, NONE, -1, GAME_STATE_GAMEOVER, "scenes/gameEndScreen"},
      {"PictureLoadedWithThreeLeftIsShown", p, LOADED, 3, GAME_STATE_PICTURE, "pictureScreen"},
      // Given up with 2 s left, but still chosen (1 s is its least time): loaded again.
      {"PictureLoadedWithTwoLeftIsChosenAgain", p, LOADED, 2, GAME_STATE_PICTURE, nullptr},
      {"PictureWaitingWithThreeLeftWaits", p, WAITING, 3, GAME_STATE_PICTURE, nullptr},
      {"PictureWaitingWithTwoLeftIsChosenAgain", p, WAITING, 2, GAME_STATE_PICTURE, nullptr},
      {"PictureWaitingWithOneLeftGivesUp", p, WAITING, 1, GAME_STATE_GAMEOVER, "scenes/gameEndScreen"},
      {"PictureNoneStaysUntilItsEnd", p, NONE, 0, GAME_STATE_PICTURE, nullptr},
      {"PictureNoneAfterItsEndMovesOn", p, NONE, -1, GAME_STATE_GAMEOVER, "scenes/gameEndScreen"},
      {"PollResultsLoadedWithThreeLeftAreShown", r, LOADED, 3, GAME_STATE_SHOW_SURVEY_RESULTS,
       "surveyResultScreen"},
      {"PollResultsLoadedWithTwoLeftAreChosenAgain", r, LOADED, 2, GAME_STATE_SHOW_SURVEY_RESULTS, nullptr},
      {"PollResultsLoadedWithOneLeftAreDropped", r, LOADED, 1, GAME_STATE_GAMEOVER, "scenes/gameEndScreen"},
      {"PollResultsWaitingWithThreeLeftWait", r, WAITING, 3, GAME_STATE_SHOW_SURVEY_RESULTS, nullptr},
      {"PollResultsWaitingWithOneLeftGiveUp", r, WAITING, 1, GAME_STATE_GAMEOVER, "scenes/gameEndScreen"},
      {"PollResultsDoneAfterTheirEndMoveOn", r, DONE, -1, GAME_STATE_GAMEOVER, "scenes/gameEndScreen"},
  };
}

class Tick : public GameFixture, public ::testing::WithParamInterface<TickCase> {};

}  // namespace

// The steps depend on their order: land, answer the votes, stop the regular tick, force the state,
// and only then move the clock.
TEST_P(Tick, ResourcesStateAndTimeLeft) {
  const auto& c = GetParam();
  startGame(c.programme(T));
  auto current = gm->currentEvent();
  // Without a current event the next line would dereference null.
  ASSERT_TRUE(current);
  const double end = *current->startTime + *current->duration;
  // The rows count back from this end. At 30 s, all of their moments, from 7 s left (T + 23) to
  // one second past the end (T + 31), lie ahead of the clock, as at() requires.
  ASSERT_EQ(end - T, 30);
  // Among these rows only poll results have a source event, and only they have a votes request
  // pending to be answered.
  if (gm->sourceEvent()) replyPoll({});  // results are there: only the images decide
  // Left running, the regular tick would fire every 400 ms while the clock moves and act on the
  // forced state long before the wanted second.
  gm->pause();                            // the test runs the one tick itself
  const std::size_t routesBefore = router->routes.size();
  (gm->sourceEvent() ? gm->sourceEvent() : current)->resourcesState = c.resources;
  // The time left is counted in whole seconds, so the extra 100 ms do not change it: for 7 left
  // the clock stands at T + 23.1 s.
  at(end - c.secondsLeft, 100);
  gm->update();
  // Long enough for the results wait to fire, and shorter than a 400 ms tick.
  loop.advance(50);  // the 20 ms results wait
  EXPECT_EQ(state(), c.state);
  if (c.path) {
    // The count has to grow, since a route made on landing could otherwise pass for one made by
    // the tick.
    ASSERT_GT(router->routes.size(), routesBefore);
    EXPECT_EQ(lastPath(), c.path);
  } else {
    EXPECT_EQ(router->routes.size(), routesBefore) << "routed to " << lastPath();
  }
}

INSTANTIATE_TEST_SUITE_P(GameManager, Tick, ::testing::ValuesIn(tickCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// --- courses -------------------------------------------------------------------

using GameCourse = GameFixture;

// The tick runs every 400 ms. Just before T + 4.9 s the last one sees 5 - 4 = 1 s left; the first
// one within second T + 5 sees 0 and switches.
TEST_F(GameCourse, CountdownFeedsTheWaitingScreenAndTurnsIntoTheQuestionAtItsStart) {
  startGame({question(1, T + 5, 20)});
  ASSERT_EQ(state(), GAME_STATE_COUNTDOWN);
  at(T + 4, 900);
  auto counts = router->scene("scenes/waitingScreen")->counts;
  ASSERT_FALSE(counts.empty());
  EXPECT_EQ(counts.front(), 5);
  EXPECT_EQ(counts.back(), 1);
  EXPECT_EQ(state(), GAME_STATE_COUNTDOWN);
  at(T + 5, 400);
  EXPECT_EQ(state(), GAME_STATE_QUESTION);
  EXPECT_EQ(lastPath(), "scenes/questionScreen");
  // The route's device time, brought back to the server's clock, must fall in the starting second
  // itself. A countdown has no extra second, unlike the please-wait screen.
  EXPECT_EQ(router->routes.back().deviceMs / 1000 - kDelay, T + 5);
}

// The scene still exists, but another screen is set as current by hand. The ticks go on and must
// not feed a screen that is not showing.
TEST_F(GameCourse, CountdownFeedsOnlyAWaitingScreenThatIsCurrent) {
  startGame({question(1, T + 5, 20)});
  router->current = "scenes/errorScreen";
  at(T + 4);
  EXPECT_TRUE(router->scene("scenes/waitingScreen")->counts.empty());
}

// The question ends at T - 2 + 12 = T + 10. Zero is still fed during that last second, and the
// move to the next event comes when the time left reaches -1, at T + 11.
TEST_F(GameCourse, QuestionScreenGetsTheSecondsLeftUntilZeroThenTheNextEventIsChosen) {
  startGame({question(1, T - 2, 12), text(2, T + 20, 10)});
  ASSERT_EQ(lastPath(), "scenes/questionScreen");
  at(T + 10, 900);
  auto counts = router->scene("scenes/questionScreen")->counts;
  EXPECT_EQ(counts.front(), 10);
  EXPECT_EQ(counts.back(), 0);
  at(T + 11, 400);
  EXPECT_EQ(state(), GAME_STATE_PLEASE_WAIT);
  EXPECT_EQ(lastPath(), "scenes/pleaseWaitScreen");
}

// Up to the last millisecond of second T + 3 the screen stays, although the text's slot has begun.
// The text thus loses its first second on screen.
TEST_F(GameCourse, PleaseWaitChangesOneSecondAfterTheEventStart) {
  startGame({text(1, T + 3, 10)});
  at(T + 3, 999);
  EXPECT_EQ(state(), GAME_STATE_PLEASE_WAIT);
  at(T + 4, 400);
  EXPECT_EQ(state(), GAME_STATE_TEXT);
  EXPECT_EQ(lastPath(), "textScreen");
}

TEST_F(GameCourse, PleaseWaitEnteredWhileItIsShownRoutesToItAgain) {
  startGame({text(1, T + 3, 2), text(2, T + 8, 10)});
  ASSERT_EQ(lastPath(), "scenes/pleaseWaitScreen");
  // One second of the first text is left when its start has passed: it is
  // passed over, and the second text routes the please-wait screen again.
  at(T + 4, 400);
  // The second entry is a real route, although the path is the same as before. Closed doors behave
  // differently and keep their screen.
  auto paths = router->paths();
  EXPECT_EQ(std::count(paths.begin(), paths.end(), "scenes/pleaseWaitScreen"), 2);
  EXPECT_EQ(state(), GAME_STATE_PLEASE_WAIT);
}

// The text ends at T + 8 and the video starts then, but the text is left only at -1 s, so the
// video is chosen at T + 9 with 9 of its 10 s left. It ends at T + 18 and is left at T + 19 in the
// same way.
TEST_F(GameCourse, TextAndVideoLastUntilOneSecondAfterTheirEnd) {
  startGame({text(1, T - 2, 10), video(2, T + 8, 10)});
  at(T + 8, 999);
  EXPECT_EQ(state(), GAME_STATE_TEXT);
  at(T + 9, 400);
  EXPECT_EQ(state(), GAME_STATE_VIDEO);
  EXPECT_EQ(lastPath(), "videoScreen");
  at(T + 19, 400);
  EXPECT_EQ(state(), GAME_STATE_GAMEOVER);
}

// The text ends at T + 3 and is left at T + 4. With the tick stopped, the game does not leave this
// state by itself.
TEST_F(GameCourse, GameOverShowsTheGameEndScreenAndStopsTheTick) {
  startGame({text(1, T - 2, 5)});
  at(T + 4, 400);
  EXPECT_EQ(state(), GAME_STATE_GAMEOVER);
  EXPECT_EQ(lastPath(), "scenes/gameEndScreen");
  EXPECT_EQ(router->routes.back().options.effect, "fromBottom");
  EXPECT_FALSE(gm->tickRunning());
}

// The game starts at T + 60, so the new init finds the doors still closed. The replies must come
// in this order, because the programme check is requested after the server time is in.
TEST_F(GameCourse, ClosedDoorsInitialisesAgainEveryFiveSecondsWithoutRoutingAgain) {
  startGame({question(1, T + 100, 20)}, T + 60);
  ASSERT_EQ(state(), GAME_STATE_DOORS_CLOSED);
  at(T + 4, 900);
  EXPECT_EQ(json->pending("get_server_time"), 0);
  at(T + 5, 400);
  EXPECT_EQ(state(), GAME_STATE_INIT);
  replyServerTime();
  replyProgramme(programmeXml(657, T + 60, {question(1, T + 100, 20)}));
  EXPECT_EQ(state(), GAME_STATE_DOORS_CLOSED);
  EXPECT_EQ(router->paths(), std::vector<std::string>{"scenes/closedDoors"}) << "the current screen is kept";
}

// The start at T + 3 falls between two inits. The one at T + 5 finds the game started and its
// first text still 3 s away, hence the please-wait screen.
TEST_F(GameCourse, ClosedDoorsUntilTheGameStartsThenItsEvents) {
  startGame({text(1, T + 8, 10)}, T + 3);
  ASSERT_EQ(state(), GAME_STATE_DOORS_CLOSED);
  at(T + 5, 400);
  replyServerTime();
  replyProgramme(programmeXml(657, T + 3, {text(1, T + 8, 10)}));
  EXPECT_EQ(state(), GAME_STATE_PLEASE_WAIT);
  EXPECT_EQ(lastPath(), "scenes/pleaseWaitScreen");
}

TEST_F(GameCourse, DeviceClockHoursAwayIsAbsorbedByTheOffset) {
  // From here on serverNow() and at() are of no use, as they reckon with kDelay alone. The reply
  // is therefore built by hand from T, and the clock is moved with advance().
  loop.setDeviceClockOffsetMs(5 * 3600 * 1000);  // the device is five hours fast
  game::RequestResult r;
  gm->init();
  r.result = true;
  r.serverTime = std::to_string(static_cast<std::int64_t>(T));
  // The device now reads T + 3600 + 18000, so the delay comes to 21600, which getServerDelay()
  // must return below.
  r.serverDelay = loop.deviceEpochSeconds() - static_cast<std::int64_t>(T);
  take(*json, "get_server_time").callback(r);
  replyProgramme(programmeXml(1, T - 10, {question(1, T + 3, 20)}));
  EXPECT_EQ(gm->getServerDelay(), kDelay + 5 * 3600);
  EXPECT_EQ(state(), GAME_STATE_COUNTDOWN);
  // The last tick falls at 1.2 s, where 3 - 1 = 2 s are left.
  loop.advance(1300);
  EXPECT_EQ(router->scene("scenes/waitingScreen")->counts.back(), 2);
}

TEST_F(GameCourse, SetServerDelayMovesEveryEventTime) {
  startGame({question(1, T + 20, 20)});
  // The server's time is the device's minus the delay, so 9 s less delay puts the server at T + 9,
  // and 20 - 9 leaves 11. The next tick uses the new value without another init.
  gm->setServerDelay(kDelay - 9);  // the event now starts 11 s from now
  loop.advance(400);
  EXPECT_EQ(router->scene("scenes/waitingScreen")->counts.back(), 11);
}

TEST_F(GameCourse, InitWhileAGameRunsReplacesTheTickNeverDoublesIt) {
  startGame({question(1, T + 30, 20)});
  gm->init();
  replyServerTime();
  replyProgramme(programmeXml(657, T - 100, {question(1, T + 30, 20)}));
  // A reference is needed here: clear() has to empty the scene's own list, not a copy, so that
  // only the counts after the second init are left.
  auto& counts = router->scene("scenes/waitingScreen")->counts;
  counts.clear();
  loop.advance(4000);
  // 4000 ms at 400 ms a tick make 10 counts. A first tick left running would make it 20.
  EXPECT_EQ(counts.size(), 10u);
}

TEST_F(GameCourse, NoEventLeftAfterAProgrammeCheckEndsTheGame) {
  startGame({recheck(1, T - 2, 20)});
  ASSERT_EQ(state(), GAME_STATE_CHECK_XML_VERSION);
  auto call = take(*json, "compare_xml_version");
  EXPECT_EQ(call.first, "657");
  // The new programme has to be in the file before the reply, because the reply is what makes the
  // game read it. Its only text ended at T - 45, so there is nothing left to choose.
  storage.write(engine::BaseDir::Documents, G.EVENTS_FILE_NAME,
                programmeXml(657, T - 100, {text(1, T - 50, 5)}));
  call.callback(ok());
  // The end is reached through a fresh choice. Unlike the choice right after init, finding nothing
  // here means game over and not closed doors.
  EXPECT_EQ(gm->prevState(), GAME_STATE_GET_NEXT_EVENT);
  EXPECT_EQ(state(), GAME_STATE_GAMEOVER);
}

TEST_F(GameCourse, GetNumCorrectAnswersBeforeAnyGameIsZero) { EXPECT_EQ(gm->getNumCorrectAnswers(), 0); }

// The wording depends on the slot: before it the log counts to the start, within it to the end,
// here -2 + 20 = 18 s. Quitting first lets the second game start from a clean state.
TEST_F(GameCourse, EachChoiceIsLogged) {
  startGame({question(1, T + 12, 20), text(2, T + 40, 5)});
  EXPECT_TRUE(log.contains("event #1: EVENT_TYPE_QUESTION starts in 12 seconds"));
  gm->quit();
  startGame({question(1, T - 2, 20)});
  EXPECT_TRUE(log.contains("event #1: EVENT_TYPE_QUESTION ends in 18 seconds"));
}
