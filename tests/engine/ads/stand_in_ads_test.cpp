// The stand-in advertising client: no ad loads unless the fill is on; ads
// asked for load once the fill comes on; an ad on screen closes or fails on
// its owner's word; every event comes through the loop, never inside the
// call.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ads.hpp"
#include "engine/clock.hpp"
#include "engine/loop.hpp"

namespace {

// The loop is declared before the client built on it, so it is constructed first and destroyed
// last. Virtual time moves only when a test advances it, which lets a test look at the state
// between a call and its event.
struct StandIn : ::testing::Test {
  engine::Loop loop{std::make_shared<engine::VirtualTime>()};
  engine::StandInAds ads{loop};
  // An event without a type leaves a trailing space, so the init event reads "init ".
  std::vector<std::string> events;  // "phase type"

  // Initialising also asks for a banner, an interstitial and a rewarded video, so tests can turn
  // the fill on without calling load first.
  void init() {
    ads.init(engine::Secret("0123456789abcdef0123456789abcdef0123456789abcdef"),
             [this](const engine::AdEvent& e) { events.push_back(e.phase + " " + e.type); });
  }
  // One millisecond is enough to deliver the events already queued.
  void run() { loop.advance(1); }
};

}  // namespace

TEST_F(StandIn, ByDefaultNothingEverLoads) {
  init();
  EXPECT_TRUE(events.empty()) << "the init event comes later, through the loop";
  run();
  ads.load(engine::kAdInterstitial);
  run();
  EXPECT_EQ(events, std::vector<std::string>{"init "});
  for (const char* type : {engine::kAdBanner, engine::kAdInterstitial, engine::kAdRewardedVideo})
    EXPECT_FALSE(ads.isLoaded(type)) << type;
  // Showing an ad that has not loaded does nothing: it is neither recorded as shown nor put on
  // screen.
  ads.show(engine::kAdInterstitial);
  EXPECT_TRUE(ads.shown().empty());
  EXPECT_FALSE(ads.isShowing(engine::kAdInterstitial));
}

// A load before init is dropped, not kept for later, so turning the fill on afterwards finds
// nothing to serve.
TEST_F(StandIn, BeforeInitNothingIsAskedFor) {
  ads.load(engine::kAdInterstitial);
  ads.setFill(true);
  run();
  EXPECT_TRUE(events.empty());
  EXPECT_TRUE(ads.loadRequests().empty());
  EXPECT_FALSE(ads.isLoaded(engine::kAdInterstitial));
}

// Requests for one type merge while one is open or its event is queued: the init and two loads ask
// for the interstitial three times, yet it is reported loaded once.
TEST_F(StandIn, WithTheFillOnWhatWasAskedForLoadsOnce) {
  init();
  ads.load(engine::kAdInterstitial);  // already asked for by the init
  ads.setFill(true);
  EXPECT_FALSE(ads.isLoaded(engine::kAdInterstitial)) << "loaded only when its event comes";
  ads.load(engine::kAdInterstitial);  // while its event is on its way
  run();
  EXPECT_EQ(events, (std::vector<std::string>{"init ", "loaded banner", "loaded interstitial", "loaded rewardedVideo"}));
  EXPECT_TRUE(ads.isLoaded(engine::kAdInterstitial));
}

TEST_F(StandIn, AShownAdClosesOrFailsOnItsOwnersWord) {
  init();
  ads.setFill(true);
  run();
  events.clear();
  ads.show(engine::kAdInterstitial, {{"placement", "end"}});
  EXPECT_TRUE(ads.isShowing(engine::kAdInterstitial));
  EXPECT_FALSE(ads.isLoaded(engine::kAdInterstitial)) << "an ad is shown once";
  ASSERT_EQ(ads.shown().size(), 1u);
  EXPECT_EQ(ads.shown()[0].second.at("placement"), "end");
  ads.closeAd(engine::kAdInterstitial);
  EXPECT_TRUE(events.empty());
  run();
  EXPECT_EQ(events, std::vector<std::string>{"closed interstitial"});
  // With no ad on screen this queues nothing, so the list below still holds a single closed event.
  ads.closeAd(engine::kAdInterstitial);  // none on screen
  ads.show(engine::kAdRewardedVideo);
  ads.failAd(engine::kAdRewardedVideo);
  run();
  EXPECT_EQ(events, (std::vector<std::string>{"closed interstitial", "failed rewardedVideo"}));
  // A closed ad is not replaced by itself; another needs a new load, which succeeds at once
  // because the fill is still on.
  ads.load(engine::kAdInterstitial);
  run();
  EXPECT_EQ(events.back(), "loaded interstitial");
}

// With no ad on screen, failAd ends the open request instead. The second call finds no request
// left, and the later fill serves the banner but not the interstitial.
TEST_F(StandIn, AnAdAskedForCanFailToLoad) {
  init();
  run();
  ads.failAd(engine::kAdInterstitial);
  ads.failAd(engine::kAdInterstitial);  // asked for once: fails once
  run();
  EXPECT_EQ(events, (std::vector<std::string>{"init ", "failed interstitial"}));
  ads.setFill(true);
  run();
  EXPECT_FALSE(ads.isLoaded(engine::kAdInterstitial)) << "a failed request is over";
  EXPECT_TRUE(ads.isLoaded(engine::kAdBanner));
}

// Clearing the list after loading means that an event from show or hide would be the only thing in
// it.
TEST_F(StandIn, AHiddenBannerLeavesTheScreenWithoutAnEvent) {
  init();
  ads.setFill(true);
  run();
  events.clear();
  ads.show(engine::kAdBanner);
  ads.hide(engine::kAdBanner);
  run();
  EXPECT_FALSE(ads.isShowing(engine::kAdBanner));
  EXPECT_EQ(ads.hidden(), std::vector<std::string>{"banner"});
  EXPECT_TRUE(events.empty());
}

// The loop outlives the inner client, whose init event is still queued when the scope ends.
// Running the loop then must not call the handler of a destroyed client.
TEST_F(StandIn, EventsStillQueuedWhenTheClientGoesAreDropped) {
  std::vector<std::string> seen;
  {
    engine::StandInAds gone(loop);
    gone.init(engine::Secret("k"), [&](const engine::AdEvent& e) { seen.push_back(e.phase); });
  }
  run();
  EXPECT_TRUE(seen.empty());
}
