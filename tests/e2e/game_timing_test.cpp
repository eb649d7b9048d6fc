// How late the game shows each event: over the 100-event programme on the
// virtual clock, every event's screen must be routed within one tick
// (400 ms) after the second at which its state becomes due, and never
// before. A question or poll is due at its start (the countdown ends at 0 s
// left); every other event one second after its start, when the wait before
// it (or the event before it, ending then) lets the next choice find it in
// its slot. Poll results add the 20 ms wait for their results.
#include <cstdio>
#include <map>

#include "show_run.hpp"

namespace {

const std::map<int, std::string> kScreenOf = {
    {1, "scenes/questionScreen"}, {3, "scenes/questionScreen"}, {2, "scenes/resultsScreen"},
    {4, "surveyResultScreen"},    {5, "textScreen"},
};

// When Play is pressed, which fixes the tick's phase against the seconds:
// 1390 ms gives ticks at 190 and 390 ms past the seconds, near the worst.
class GameTiming : public ::testing::TestWithParam<std::int64_t> {};

}  // namespace

TEST_P(GameTiming, EveryEventScreenWithinOneTickOfItsDueSecond) {
  e2e::ShowRun run("long100.xml", 30);
  run.play(GetParam());
  run.runUntilServerSecond(run.showStart + 1040);

  std::vector<e2e::Shown> eventScreens;
  for (auto& s : run.shown())
    if (s.path != "scenes/closedDoors" && s.path != "scenes/waitingScreen" && s.path != "scenes/pleaseWaitScreen" &&
        s.path != "scenes/gameEndScreen")
      eventScreens.push_back(s);
  auto& events = *run.G().eventsManager;
  ASSERT_EQ(events.getNumEvents(), 100);
  ASSERT_EQ(eventScreens.size(), 100u);

  std::map<std::string, std::int64_t> worst;
  std::int64_t worstAll = -1;
  for (int i = 1; i <= 100; ++i) {
    auto e = events.getEvent(i);
    const auto& s = eventScreens[i - 1];
    SCOPED_TRACE("event #" + std::to_string(i));
    ASSERT_EQ(s.path, kScreenOf.at(e->eventType));
    auto shownRecord = s.record(e->eventType == 2 ? "result" : "event");
    ASSERT_TRUE(shownRecord);
    if (e->eventType == 2)
      EXPECT_EQ(shownRecord, events.getPrevEventByType(i, 1));
    else if (e->eventType == 4)
      EXPECT_EQ(shownRecord->id, e->sourceId);
    else
      EXPECT_EQ(shownRecord, e);
    const bool atStart = e->eventType == 1 || e->eventType == 3;
    const std::int64_t dueMs = (static_cast<std::int64_t>(*e->startTime) + (atStart ? 0 : 1)) * 1000;
    const std::int64_t lateness = run.deviceMsAt(s.visit.timeMs) - dueMs;
    EXPECT_GE(lateness, 0) << "shown before it was due";
    EXPECT_LE(lateness, e->eventType == 4 ? 420 : 400);
    worst[s.path] = std::max(worst[s.path], lateness);
    worstAll = std::max(worstAll, lateness);
  }
  std::printf("worst lateness over 100 events (Play at %lld ms): %lld ms\n", static_cast<long long>(GetParam()),
              static_cast<long long>(worstAll));
  for (const auto& [path, ms] : worst) std::printf("  %-24s %lld ms\n", path.c_str(), static_cast<long long>(ms));
  EXPECT_EQ(run.shown().back().path, "scenes/gameEndScreen");
}

INSTANTIATE_TEST_SUITE_P(GameShow, GameTiming, ::testing::Values(1234, 1390));
