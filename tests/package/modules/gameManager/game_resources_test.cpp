// Event images (downloads into the temporary folder, their loading states,
// loads that overlap) and poll results (their mapping onto the poll's
// answers and the wait for them before the results screen).
#include "game_fixture.hpp"

using namespace gametest;
using namespace game;

namespace {

// The endings differ, yet both addresses are expected to be saved under .png names: kB as image 2
// of event 1 becomes event1img2.png.
const std::string kA = "http://img.invalid/a.png";
const std::string kB = "http://img.invalid/b.jpg";

struct GameResources : GameFixture {
  bool tempHas(const std::string& name) { return storage.exists(engine::BaseDir::Temporary, name); }
};

}  // namespace

// The leftover file bears the name that image 1 of this event would get. It survives because a
// file is cleared only ahead of a download, and here there is none.
TEST_F(GameResources, EventWithoutImagesIsNoneAtOnceAndTouchesNoFile) {
  storage.write(engine::BaseDir::Temporary, "event1img1.png", "old");
  startGame({question(1, T - 2, 30)});
  EXPECT_EQ(events->getEvent(1)->resourcesState, EVENT_RESOURCES_STATE_DONE);  // NONE, then shown
  EXPECT_TRUE(http.downloads().empty());
  EXPECT_TRUE(tempHas("event1img1.png"));
}

// The question starts 20 s from now, so its images load during the countdown. The leftover file
// for image 2 must go before its download, or old content could pass for the new image.
TEST_F(GameResources, ImagesGoFromWaitingToLoadedToDone) {
  storage.write(engine::BaseDir::Temporary, "event1img2.png", "stale");
  startGame({question(1, T + 20, 30, 2, {kA, kB})});
  loop.advance(0);  // the load runs from a 0 ms timer
  auto q = events->getEvent(1);
  ASSERT_EQ(http.downloads().size(), 2u);
  EXPECT_EQ(q->resourcesState, EVENT_RESOURCES_STATE_WAITING);
  EXPECT_FALSE(tempHas("event1img2.png")) << "removed before its download";
  EXPECT_EQ(http.downloads()[0].request.url, kA);
  EXPECT_EQ(http.downloads()[0].dir, engine::BaseDir::Temporary);
  EXPECT_EQ(http.downloads()[0].fileName, "event1img1.png");
  EXPECT_EQ(http.downloads()[1].fileName, "event1img2.png");
  // Image 2 arrives first, and its body says jpeg under a .png name. Neither matters: the state
  // changes when both have arrived, and loadedImgsNames is keyed by the image's number, not by the
  // order of arrival.
  http.complete(1, "\xff\xd8\xff\xe0 jpeg");
  EXPECT_EQ(q->resourcesState, EVENT_RESOURCES_STATE_WAITING);
  http.complete(0);
  EXPECT_EQ(q->resourcesState, EVENT_RESOURCES_STATE_LOADED);
  EXPECT_EQ(*q->loadedImgsNames, (TextList{{1, "event1img1.png"}, {2, "event1img2.png"}}));
  at(T + 20, 100);  // the question's start: shown on the next tick, with its images
  EXPECT_EQ(state(), GAME_STATE_QUESTION);
  EXPECT_NE(lastPath(), "scenes/questionScreen");
  loop.advance(400);
  EXPECT_EQ(lastPath(), "scenes/questionScreen");
  EXPECT_EQ(q->resourcesState, EVENT_RESOURCES_STATE_DONE);
}

// The same outcome as with no image list at all. If empty addresses were counted as expected
// images, the question would stay in WAITING, since no download would ever answer for them.
TEST_F(GameResources, AnEmptyImageAddressIsNoImage) {
  // Empty addresses only: nothing to wait for, the question is shown.
  startGame({question(1, T - 2, 30, 2, {"", ""})});
  EXPECT_TRUE(http.downloads().empty());
  EXPECT_EQ(events->getEvent(1)->resourcesState, EVENT_RESOURCES_STATE_DONE);
  loop.advance(400);
  EXPECT_EQ(lastPath(), "scenes/questionScreen");
}

// An empty address is not counted but keeps its place. The real image is second in the list, so it
// is still image 2 in the file name and in the key of loadedImgsNames, and its arrival alone
// completes the load.
TEST_F(GameResources, AnEmptyImageAddressBesideARealOneWaitsForTheRealOneAlone) {
  startGame({question(1, T + 20, 30, 2, {"", kB})});
  loop.advance(0);
  ASSERT_EQ(http.downloads().size(), 1u);
  EXPECT_EQ(http.downloads()[0].fileName, "event1img2.png");
  http.complete(0);
  auto q = events->getEvent(1);
  EXPECT_EQ(q->resourcesState, EVENT_RESOURCES_STATE_LOADED);
  EXPECT_EQ(*q->loadedImgsNames, (TextList{{2, "event1img2.png"}}));
}

// The picture is the second event and has one image, hence event2img1.png. Nothing of the address
// gets into the name: neither the parent folders, nor the .jpg ending, nor the name in the query.
TEST_F(GameResources, FileNamesComeOnlyFromThePositionAndTheImageNumber) {
  startGame({text(1, T - 50, 5), picture(2, T - 2, 20, "http://img.invalid/../../etc/x.jpg?name=/tmp/evil")});
  ASSERT_EQ(http.downloads().size(), 1u);
  EXPECT_EQ(http.downloads()[0].fileName, "event2img1.png");
}

// The question ends at T - 2 + 14 = T + 12. A failed image does not end the wait by itself; the
// time left does, at 12 - 6 = 6 s. The one route at the end shows that the question never reached
// the screen.
TEST_F(GameResources, OneFailedDownloadLeavesTheQuestionWaitingUntilItsLimit) {
  startGame({question(1, T - 2, 14, 2, {kA, kB}), text(2, T + 30, 5)});
  http.complete(0);
  http.fail(1);
  EXPECT_TRUE(log.contains("loadEventResources error - download failed"));
  auto q = events->getEvent(1);
  EXPECT_EQ(q->resourcesState, EVENT_RESOURCES_STATE_WAITING);
  at(T + 5, 900);  // 7 s left
  EXPECT_EQ(state(), GAME_STATE_QUESTION);
  at(T + 6, 400);  // 6 s left: given up
  EXPECT_EQ(state(), GAME_STATE_PLEASE_WAIT);
  EXPECT_EQ(router->paths(), std::vector<std::string>{"scenes/pleaseWaitScreen"});
}

// Within its slot the picture is loaded at once, without the 0 ms timer, so the download can be
// completed straight after startGame. The next tick then routes to the screen.
TEST_F(GameResources, PictureIsShownOnceItsImageHasArrived) {
  startGame({picture(1, T - 2, 20, kA)});
  EXPECT_EQ(state(), GAME_STATE_PICTURE);
  EXPECT_TRUE(router->routes.empty());
  http.complete(0);
  loop.advance(400);
  EXPECT_EQ(lastPath(), "pictureScreen");
  auto p = eventParam(*lastRoute());
  ASSERT_TRUE(p);
  EXPECT_EQ(p->loadedImgsNames->at(1), "event1img1.png");
}

TEST_F(GameResources, LateArrivalsOfAnotherEventsLoadAreIgnored) {
  // The picture's image never comes in time; the question after it is
  // loaded, and then the picture's image arrives.
  startGame({picture(1, T - 2, 20, kB), question(2, T + 25, 20, 1, {kA})});
  // The picture ends at T + 18. With 2 s left it is given up but chosen and loaded again, so it
  // has several downloads by now, of which just the latest still runs beside the question's.
  at(T + 17, 400);  // 1 s left: the picture is passed over
  ASSERT_EQ(state(), GAME_STATE_COUNTDOWN);
  ASSERT_EQ(http.running(), 2);
  const auto& last = http.downloads().back();
  EXPECT_EQ(last.fileName, "event2img1.png");
  // The question's download is the last in the list, so the one before it is the picture's. It was
  // not cancelled and does get answered, but the current load belongs to the question by now.
  http.complete(http.downloads().size() - 2);  // the picture's latest download
  auto pic = events->getEvent(1);
  EXPECT_EQ(pic->resourcesState, EVENT_RESOURCES_STATE_WAITING);
  EXPECT_TRUE(pic->loadedImgsNames->empty()) << "neither counted nor recorded";
  http.complete(http.downloads().size() - 1);
  EXPECT_EQ(events->getEvent(2)->resourcesState, EVENT_RESOURCES_STATE_LOADED);
}

TEST_F(GameResources, ReloadOfTheSamePollCountsOnlyItsOwnArrivals) {
  // Poll results before their slot load the poll; within their slot the poll
  // is loaded again.
  startGame({poll(1, T - 100, 20, 2, {kA, kB}), pollResults(2, T + 2, 20, 1)});
  loop.advance(0);
  ASSERT_EQ(http.downloads().size(), 2u);
  // This arrival must not carry over. If it did, the first image of the second load would make two
  // of two and the poll would be LOADED with an image still missing.
  http.complete(0);  // the first load's image 1 is in; image 2 still comes
  at(T + 3, 400);    // within the slot: loaded again at once
  ASSERT_EQ(state(), GAME_STATE_SHOW_SURVEY_RESULTS);
  ASSERT_EQ(http.downloads().size(), 4u);
  EXPECT_TRUE(http.downloads()[1].cancelled);
  auto poll = events->getEvent(1);
  EXPECT_EQ(poll->resourcesState, EVENT_RESOURCES_STATE_WAITING);
  EXPECT_FALSE(http.complete(1)) << "a cancelled download is never answered";
  http.complete(2);
  EXPECT_EQ(poll->resourcesState, EVENT_RESOURCES_STATE_WAITING) << "one of two of the new load";
  http.complete(3);
  EXPECT_EQ(poll->resourcesState, EVENT_RESOURCES_STATE_LOADED);
}

// --- poll results ----------------------------------------------------------------

TEST_F(GameResources, PollResultsMapOntoTheAnswersByTheirIds) {
  // The poll has id 7 but stands at position 1. The results event and the server request name it
  // by its id, while getEvent takes the position.
  startGame({poll(7, T - 100, 20, 3), pollResults(8, T + 5, 20, 7)});
  loop.advance(0);
  auto call = take(*json, "get_poll_results");
  EXPECT_EQ(call.first, "657");
  EXPECT_EQ(call.second, "7");
  RequestResult r;
  r.result = true;
  // The votes come out of order, with an unknown id and one id twice. Expected: a1 gives 70, the
  // later a2 replaces the earlier one (40, not 30 + 40), zz is dropped, and the third answer,
  // without a vote, gets 0.
  r.votes = std::vector<VoteRecord>{{"a2", 30}, {"a1", 70}, {"zz", 5}, {"a2", 40}};
  call.callback(r);
  auto poll = events->getEvent(1);
  EXPECT_EQ(*poll->results, (NumberList{{1, 70}, {2, 40}, {3, 0}}));
  EXPECT_TRUE(poll->hasResults);
  EXPECT_TRUE(log.contains("has results"));
}

// The zeros still set hasResults, which is what the wait before the results screen looks for, so a
// failed request cannot hold the screen back.
TEST_F(GameResources, PollRequestThatGivesUpYieldsZerosAndCountsAsResults) {
  startGame({poll(7, T - 100, 20, 2), pollResults(8, T + 5, 20, 7)});
  loop.advance(0);
  replyFailure("get_poll_results");
  auto poll = events->getEvent(1);
  EXPECT_EQ(*poll->results, (NumberList{{1, 0}, {2, 0}}));
  EXPECT_TRUE(poll->hasResults);
}

// The early results are not shown before the slot. Once within it the poll is requested anew, and
// the screen follows a 20 ms wait, which the 30 ms cover. The route carries the poll's record, not
// that of the results event.
TEST_F(GameResources, PollResultsBeforeTheirSlotAreShownFromTheSlotsStart) {
  startGame({poll(7, T - 100, 20, 2), pollResults(8, T + 3, 20, 7)});
  loop.advance(0);
  replyPoll({{"a1", 60}, {"a2", 40}});
  at(T + 4, 400);
  EXPECT_EQ(state(), GAME_STATE_SHOW_SURVEY_RESULTS);
  replyPoll({{"a1", 55}, {"a2", 45}});  // requested again within the slot
  loop.advance(30);
  ASSERT_EQ(lastPath(), "surveyResultScreen");
  auto poll = eventParam(*lastRoute());
  EXPECT_EQ(poll, events->getEvent(1));
  EXPECT_EQ(poll->resourcesState, EVENT_RESOURCES_STATE_DONE);
}

TEST_F(GameResources, PollResultsReachedWithinTheirSlotAreShown) {
  // Both passes share one fixture and one T. The first pass moves the clock by 800 ms, far less
  // than the 18 s left in the slot, so the second still lands within it. Clearing the routes and
  // quitting the game keep the passes apart.
  for (bool withImages : {false, true}) {
    router->routes.clear();
    std::vector<std::string> imgs;
    if (withImages) imgs = {kA};
    startGame({poll(7, T - 100, 20, 2, imgs), pollResults(8, T - 2, 20, 7)});
    EXPECT_EQ(json->pending("get_poll_results"), 1) << "requested at once";
    if (withImages) http.complete(http.downloads().size() - 1);
    loop.advance(400);
    replyPoll({{"a2", 100}});
    loop.advance(400);
    ASSERT_EQ(lastPath(), "surveyResultScreen") << "with images: " << withImages;
    EXPECT_EQ(eventParam(*lastRoute())->results->at(2), 100);
    gm->quit();
  }
}

// The results end at T - 2 + 6 = T + 4 and are left one second later. The wait's own timer must
// end with the state; otherwise the late reply would bring up the results screen over the
// please-wait screen.
TEST_F(GameResources, ResultsWaitEndsWhenTheStateMovesOn) {
  startGame({poll(7, T - 100, 20, 2), pollResults(8, T - 2, 6, 7), text(9, T + 20, 5)});
  loop.advance(1000);  // no results yet: the wait goes on
  EXPECT_TRUE(router->routes.empty());
  at(T + 5, 400);  // the results' end: the next event
  EXPECT_EQ(state(), GAME_STATE_PLEASE_WAIT);
  replyPoll({{"a1", 100}});  // results that come too late
  loop.advance(1000);
  EXPECT_EQ(router->paths(), std::vector<std::string>{"scenes/pleaseWaitScreen"});
  EXPECT_EQ(loop.activeTimerCount(), 1u) << "only the tick is left";
}
