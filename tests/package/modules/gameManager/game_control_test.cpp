// The game's control operations (pause, quit, suspend and resume), its
// error screens, and what becomes of work that completes after the player
// has left the game or a new game has begun.
#include "engine/device.hpp"
#include "game_fixture.hpp"

using namespace gametest;
using namespace game;

using GameControl = GameFixture;

TEST_F(GameControl, PauseHoldsTheTickAroundAnAnswerAndUnpauseResumesIt) {
  // The question runs from T - 2 for 12 seconds, so it ends at T + 10. It is the only event, which
  // is why the game is over once the tick runs again.
  startGame({question(1, T - 2, 12)});
  ASSERT_EQ(lastPath(), "scenes/questionScreen");
  at(T + 1);
  gm->pause();  // the answer is touched
  // The tick feeds the scene's counts, so an unchanged size later proves that no tick ran during
  // the pause.
  const auto counted = router->scene("scenes/questionScreen")->counts.size();
  at(T + 13);  // past the question's end: nothing moves while paused
  EXPECT_EQ(state(), GAME_STATE_QUESTION);
  EXPECT_EQ(router->scene("scenes/questionScreen")->counts.size(), counted);
  gm->unpause();  // 500 ms after the release
  // One tick period is 400 ms, so this lets a single tick run, and that is enough to notice that
  // the question has ended.
  loop.advance(400);
  EXPECT_EQ(state(), GAME_STATE_GAMEOVER);
}

TEST_F(GameControl, UnbalancedPauseAndUnpauseLeaveExactlyOneTick) {
  startGame({question(1, T + 30, 20)});
  auto& counts = router->scene("scenes/waitingScreen")->counts;
  gm->unpause();  // without a pause: nothing
  counts.clear();
  loop.advance(4000);
  // At one tick every 400 ms, 4000 ms give 10 counts. A second timer started by the stray unpause
  // would give 20.
  EXPECT_EQ(counts.size(), 10u);
  gm->pause();
  gm->pause();
  gm->unpause();
  gm->unpause();  // not paused any more: nothing
  counts.clear();
  loop.advance(4000);
  // Pauses do not nest: two of them are undone by the first unpause, and the second must not start
  // another tick.
  EXPECT_EQ(counts.size(), 10u);
}

TEST_F(GameControl, QuitStopsTheTickAndLeavesTheState) {
  startGame({question(1, T + 3, 20)});
  // The state passed to quit is the one that remains. The question begins at T + 3, but with the
  // tick stopped nothing moves the game on to it by T + 10.
  gm->quit(GAME_STATE_COUNTDOWN);
  EXPECT_FALSE(gm->tickRunning());
  at(T + 10);
  EXPECT_EQ(state(), GAME_STATE_COUNTDOWN);
}

TEST_F(GameControl, QuitDropsAPendingUnpause) {
  startGame({question(1, T - 2, 20)});
  gm->pause();
  gm->quit();       // back to the main menu while the answer is held
  // Quitting also forgets the pause, so this call finds nothing to resume and must not bring the
  // tick back to a game that was left.
  gm->unpause();    // the question screen's late resume
  EXPECT_FALSE(gm->tickRunning());
  loop.advance(5000);
  EXPECT_EQ(state(), GAME_STATE_QUESTION);
}

TEST_F(GameControl, RepliesThatComeAfterQuitAreDropped) {
  gm->init();
  gm->quit();
  replyServerTime();
  // A server time reply that is accepted leads to the programme request, so the absence of that
  // request shows that the reply was dropped.
  EXPECT_EQ(json->pending("compare_xml_version"), 0);
  EXPECT_EQ(state(), GAME_STATE_INIT);
  EXPECT_TRUE(router->routes.empty());
}

TEST_F(GameControl, RepliesOfAnEarlierInitAreDropped) {
  gm->init();
  // Two server time requests are now waiting, and they are answered oldest first. Only the reply
  // that belongs to the latest init may lead to a programme request.
  gm->init();  // e.g. a resume while the first INIT waits
  replyServerTime();  // the first INIT's reply
  EXPECT_EQ(json->pending("compare_xml_version"), 0);
  replyServerTime();
  EXPECT_EQ(json->pending("compare_xml_version"), 1);
}

TEST_F(GameControl, TimersDownloadsAndPollRepliesOfALeftGameAreDropped) {
  // The same manager plays three games in a row here, each left at a different point: before its
  // timers fire, during a download, and while poll results are awaited.
  startGame({poll(1, T - 100, 20, 2, {"http://img.invalid/1.png"}), pollResults(2, T + 5, 20, 1)});
  gm->quit();  // the 0 ms load and results timers are still pending
  loop.advance(10);
  // The load never began, so the state still tests false. In the next game the load has begun
  // before quitting, and there the state stays at waiting.
  EXPECT_FALSE(events->getEvent(1)->resourcesState);
  EXPECT_TRUE(http.downloads().empty());
  EXPECT_EQ(json->pending("get_poll_results"), 0);

  startGame({question(1, T - 2, 30, 1, {"http://img.invalid/q.png"})});
  // The download must exist before it is completed by index below, so a wrong count ends the test
  // here.
  ASSERT_EQ(http.downloads().size(), 1u);
  gm->quit();
  http.complete(0);
  auto q = events->getEvent(1);
  EXPECT_EQ(q->resourcesState, EVENT_RESOURCES_STATE_WAITING);
  EXPECT_TRUE(q->loadedImgsNames->empty());

  startGame({poll(1, T - 100, 20), pollResults(2, T - 2, 20, 1)});
  gm->quit();
  replyPoll({{"a1", 50}});
  EXPECT_FALSE(events->getEvent(1)->hasResults);
}

TEST_F(GameControl, SuspendAndResumeSetTheGameUpAgainWithItsId) {
  // The question lasts from T + 40 to T + 100, so the 60 seconds spent suspended bring the clock
  // into it. Resuming must then go straight to the question and not to the waiting screen.
  const auto programme = programmeXml(4242, T - 100, {question(1, T + 40, 60)});
  startGame({question(1, T + 40, 60)}, std::nullopt, 4242);
  gm->setNumCorrectAnswers(3);
  gm->setSyncBonus(50);
  device.setIdleTimer(false);
  device.setApplicationIconBadgeNumber(2);
  gm->onSuspend();
  EXPECT_TRUE(log.contains("==== SUSPEND GAME ===="));
  EXPECT_TRUE(device.idleTimer()) << "the device may sleep while suspended";
  loop.advance(60'000);
  // Cleared so that the paths checked later hold only what was opened after resuming.
  router->routes.clear();
  gm->onResume();
  EXPECT_TRUE(log.contains("==== RESUME GAME ===="));
  EXPECT_FALSE(device.idleTimer());
  EXPECT_EQ(device.applicationIconBadgeNumber(), 1);
  EXPECT_EQ(state(), GAME_STATE_INIT);
  EXPECT_EQ(gm->getGameID(), 4242) << "the saved score is matched against it";
  // Resuming starts the count of correct answers again from 0 but keeps the sync bonus and the
  // game id.
  EXPECT_EQ(gm->getNumCorrectAnswers(), 0);
  EXPECT_EQ(gm->getSyncBonus(), 50);
  EXPECT_EQ(json->pending("get_server_time"), 1);
  // Resuming takes the same path as a fresh init: the server time must be answered before the
  // programme is requested.
  replyServerTime();
  replyProgramme(programme);
  EXPECT_EQ(state(), GAME_STATE_QUESTION) << "the question has begun meanwhile";
  EXPECT_EQ(router->paths(), std::vector<std::string>{"scenes/questionScreen"});
  auto& counts = router->scene("scenes/questionScreen")->counts;
  counts.clear();
  loop.advance(4000);
  // Ten counts in 4000 ms mean that the tick from before the suspension does not run beside the
  // new one.
  EXPECT_EQ(counts.size(), 10u) << "one tick";
}

TEST_F(GameControl, CancelTimersStopsTheOneShotsAndTheTickOnlyWithTheFlag) {
  startGame({question(1, T + 30, 20, 1, {"http://img.invalid/q.png"})});
  // The tick keeps running through the 400 ms that follow, so the missing download is due to the
  // cancelled timer and not to a stopped game.
  gm->cancelTimers(false);
  loop.advance(400);
  EXPECT_TRUE(http.downloads().empty()) << "the load's 0 ms timer was cancelled";
  EXPECT_TRUE(gm->tickRunning());
  gm->cancelTimers(true);
  EXPECT_FALSE(gm->tickRunning());
}

// --- error screens ---------------------------------------------------------------

TEST_F(GameControl, ServerGivingUpShowsErrorOneAndKeepsStateAndTick) {
  for (const char* method : {"get_server_time", "compare_xml_version"}) {
    router->routes.clear();
    gm->init();
    // The programme is requested only after the server time has arrived, so the second round has
    // to answer that request before it can fail the next one.
    if (std::string(method) == "compare_xml_version") replyServerTime();
    replyFailure(method);
    // The route is read through below, so the test stops here if no screen was opened.
    ASSERT_TRUE(lastRoute()) << method;
    EXPECT_EQ(lastPath(), "scenes/errorScreen");
    EXPECT_EQ(lastRoute()->options.effect, "fromBottom");
    EXPECT_EQ(intParam(*lastRoute(), "errorCode"), ERROR_CODE_NETWORK_OR_SERVER);
    EXPECT_EQ(intParam(*lastRoute(), "state"), GAME_STATE_INIT);
    EXPECT_EQ(state(), GAME_STATE_INIT);
    EXPECT_TRUE(gm->tickRunning());
  }
}

TEST_F(GameControl, FailedRecheckOnClosedDoorsStopsTheRechecks) {
  // The second argument keeps the doors closed until T + 60. The 20 seconds waited after the
  // failure end well before that, so opening doors cannot be what stops the rechecks.
  startGame({question(1, T + 100, 20)}, T + 60);
  at(T + 5, 400);
  replyFailure("get_server_time");
  EXPECT_EQ(lastPath(), "scenes/errorScreen");
  loop.advance(20'000);
  EXPECT_EQ(json->pending("get_server_time"), 0);
}

TEST_F(GameControl, CountdownOnAnEventThatIsNoQuestionIsErrorThree) {
  startGame({text(1, T + 5, 10)});
  // The state is forced, because a text event would not lead to a countdown by itself. The error
  // comes when the countdown reaches the event's start at T + 5.
  gm->changeState(GAME_STATE_COUNTDOWN);
  at(T + 5, 400);
  EXPECT_EQ(lastPath(), "scenes/errorScreen");
  EXPECT_EQ(intParam(*lastRoute(), "errorCode"), ERROR_CODE_NETWORK_INVALID_EVENT_TYPE);
}

TEST_F(GameControl, ResultsCheckWithoutACurrentPollIsErrorSeven) {
  startGame({text(1, T + 5, 10)});
  // The current event is a text, so the forced results check finds no poll to work with and
  // reports it within 30 ms.
  gm->changeState(GAME_STATE_SHOW_SURVEY_RESULTS);
  loop.advance(30);
  EXPECT_EQ(lastPath(), "scenes/errorScreen");
  EXPECT_EQ(intParam(*lastRoute(), "errorCode"), ERROR_CODE_NO_POLL_FOUND_ON_REVEAL);
  EXPECT_EQ(intParam(*lastRoute(), "state"), GAME_STATE_SHOW_SURVEY_RESULTS);
}

TEST_F(GameControl, PollResultsWithoutTheirPollShowTheErrorAndTheGameGoesOn) {
  // The results name event 99 as their source, which is not in the programme. The error is already
  // shown at the start, before their slot from T + 2 to T + 12 begins.
  startGame({pollResults(1, T + 2, 10, 99), text(2, T + 14, 5)});
  ASSERT_EQ(intParam(*lastRoute(), "errorCode"), ERROR_CODE_NO_SOURCE_EVENT);
  // Time left is counted in whole seconds: 12 - 10 is 2 even at 900 ms past, while at T + 11 it is
  // 1 and the next event is chosen.
  at(T + 10, 900);  // 2 s of the results' slot left: still theirs
  EXPECT_EQ(state(), GAME_STATE_GET_NEXT_EVENT);
  EXPECT_EQ(router->routes.size(), 1u) << "the error is shown once";
  at(T + 11, 400);  // 1 s left: no longer chosen
  EXPECT_EQ(state(), GAME_STATE_PLEASE_WAIT);
  EXPECT_EQ(gm->currentEvent()->index, 2);
}

TEST_F(GameControl, QuestionResultsWithoutQuestionGoOnAfterTheirEnd) {
  startGame({questionResults(1, T - 2, 6), text(2, T + 10, 5)});
  ASSERT_EQ(intParam(*lastRoute(), "errorCode"), ERROR_CODE_NO_QUESTION_FOUND_ON_REVEAL);
  // The slot runs from T - 2 to T + 4, so the error does not shorten it; the next event is taken
  // up once the end has passed.
  at(T + 5, 400);
  EXPECT_EQ(state(), GAME_STATE_PLEASE_WAIT);
}

TEST_F(GameControl, PictureWithoutImageStaysUntilItsEnd) {
  startGame({picture(1, T - 2, 6, ""), text(2, T + 10, 5)});
  // The slot ends at T + 4, and that whole second still belongs to it. Only at T + 5 is the end
  // exceeded and the picture left.
  at(T + 4, 900);
  EXPECT_EQ(state(), GAME_STATE_PICTURE);
  at(T + 5, 400);
  EXPECT_EQ(state(), GAME_STATE_PLEASE_WAIT);
}

// --- events that the game passes over --------------------------------------------

TEST_F(GameControl, UnknownEventWithinItsSlotShowsPleaseWaitOnceAndGoesOnAtItsEnd) {
  startGame({unknownType(1, T - 2, 10), text(2, T + 12, 5)});
  EXPECT_EQ(router->paths(), std::vector<std::string>{"scenes/pleaseWaitScreen"});
  // The slot ends at T + 8, and that last second still counts as inside it. Many ticks have run by
  // now, yet the waiting screen was opened once and not again on each tick.
  at(T + 8, 900);
  EXPECT_EQ(router->routes.size(), 1u);
  EXPECT_EQ(gm->currentEvent()->index, 1);
  at(T + 9, 400);
  EXPECT_EQ(gm->currentEvent()->index, 2);
  at(T + 13, 400);
  EXPECT_EQ(lastPath(), "textScreen");
}

TEST_F(GameControl, ProgrammeIsFetchedOncePerRecheckEvent) {
  const auto programme = programmeXml(657, T - 100, {recheck(1, T - 2, 20), text(2, T + 30, 5)});
  startGame({recheck(1, T - 2, 20), text(2, T + 30, 5)});
  ASSERT_EQ(state(), GAME_STATE_CHECK_XML_VERSION);
  // The state returns to choosing an event while the recheck, which lasts until T + 18, is still
  // the current one. Each tick until then could request the programme again, and none may.
  replyProgramme(programme);
  EXPECT_EQ(state(), GAME_STATE_GET_NEXT_EVENT) << "the check's slot is waited out";
  at(T + 16, 900);
  EXPECT_EQ(json->pending("compare_xml_version"), 0);
  at(T + 17, 400);  // 1 s left: the next event
  EXPECT_EQ(state(), GAME_STATE_PLEASE_WAIT);
  EXPECT_EQ(gm->currentEvent()->index, 2);
}

TEST_F(GameControl, FailedRefetchKeepsTheProgrammeAndTheGameGoesOn) {
  startGame({recheck(1, T - 2, 20), text(2, T + 30, 5)});
  replyFailure("compare_xml_version");
  EXPECT_EQ(intParam(*lastRoute(), "errorCode"), ERROR_CODE_NETWORK_OR_SERVER);
  EXPECT_EQ(intParam(*lastRoute(), "state"), GAME_STATE_CHECK_XML_VERSION);
  // The failed request must not clear the events already held; without them the game could not
  // move on to the text.
  EXPECT_EQ(events->getNumEvents(), 2);
  // The recheck ends at T + 18, so 1 second is left here and the next event is chosen, just as
  // after a successful fetch.
  at(T + 17, 400);
  EXPECT_EQ(state(), GAME_STATE_PLEASE_WAIT);
  EXPECT_EQ(json->pending("compare_xml_version"), 0);
}

TEST_F(GameControl, LocalNotificationsWalkTheRecordsAndChangeNothing) {
  startGame({question(1, T + 30, 20, 2, {"http://img.invalid/a.png"}), text(2, T + 60, 5)});
  // Lets the 0 ms timers fire first, so that downloads they start are in the snapshot and are not
  // blamed on the notification calls.
  loop.advance(0);
  const auto routes = router->paths();
  const auto downloads = http.downloads().size();
  // The event is copied by value, so later changes to the record cannot alter the state it is
  // compared with.
  const auto q = *events->getEvent(1);
  gm->activateLocalNotifications();
  gm->cancelLocalNotifications();
  EXPECT_EQ(state(), GAME_STATE_COUNTDOWN);
  EXPECT_EQ(router->paths(), routes);
  EXPECT_EQ(http.downloads().size(), downloads);
  EXPECT_EQ(events->getEvent(1)->resourcesState, q.resourcesState);
  EXPECT_EQ(events->getNumEvents(), 2);
}
