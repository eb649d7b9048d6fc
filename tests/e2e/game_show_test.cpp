// The sample show from start to end: the closed-doors wait until the show
// starts, every event's screen at its second with the record it shows, the
// programme fetched again at the re-check event, and the game-end screen
// after the last event; the mini-game before the two chosen questions.
// Played twice: with the device clock right, and set minutes fast, which
// the server-time offset absorbs. Then the end of the show without answers,
// up to the next game's start.
#include "engine/log.hpp"
#include "show_run.hpp"

namespace {

struct Expected {
  const char* path;
  std::int64_t second;  // of the server clock, from the show's start
  const char* key;      // routing parameter with a record, or nullptr
  double eventId;
};

const std::vector<Expected> kSample = {
    {"scenes/waitingScreen", 1, nullptr, 0},        {"scenes/questionScreen", 25, "event", 101},
    {"scenes/resultsScreen", 41, "result", 101},    {"textScreen", 49, "event", 103},
    {"scenes/waitingScreen", 57, nullptr, 0},       {"scenes/questionScreen", 60, "event", 104},
    {"surveyResultScreen", 76, "event", 104},       {"scenes/waitingScreen", 84, nullptr, 0},
    {"scenes/questionScreen", 87, "event", 106},    {"surveyResultScreen", 103, "event", 106},
    {"pictureScreen", 111, "event", 108},           {"videoScreen", 119, "event", 109},
    {"scenes/waitingScreen", 129, nullptr, 0},      {"scenes/questionScreen", 150, "event", 111},
    {"scenes/resultsScreen", 166, "result", 111},   {"scenes/waitingScreen", 174, nullptr, 0},
    {"scenes/questionScreen", 180, "event", 113},   {"scenes/resultsScreen", 196, "result", 113},
    {"textScreen", 204, "event", 115},              {"scenes/gameEndScreen", 214, nullptr, 0},
};

class SampleShow : public ::testing::TestWithParam<std::int64_t> {};  // device clock offset, ms

}  // namespace

TEST_P(SampleShow, EveryScreenAtItsServerSecondFromClosedDoorsToTheGameEnd) {
  engine::LogCapture log;
  e2e::ShowRun run("sample.xml", 30);
  run.loop().setDeviceClockOffsetMs(GetParam());
  run.play();
  run.runUntilServerSecond(run.showStart + 240);

  EXPECT_EQ(run.G().gameManager->getServerDelay(), GetParam() / 1000);
  auto shown = run.shown();
  ASSERT_FALSE(shown.empty());
  // Closed doors from the start until the show begins, routed once while
  // the game checks again every 5 s.
  EXPECT_EQ(shown[0].path, "scenes/closedDoors");
  EXPECT_LT(shown[0].visit.deviceSeconds - GetParam() / 1000, run.showStart);
  ASSERT_EQ(shown.size(), kSample.size() + 1);
  for (std::size_t i = 0; i < kSample.size(); ++i) {
    const auto& want = kSample[i];
    const auto& got = shown[i + 1];
    SCOPED_TRACE(std::string(want.path) + " at T+" + std::to_string(want.second));
    EXPECT_EQ(got.path, want.path);
    const std::int64_t serverSecond = got.visit.deviceSeconds - GetParam() / 1000;
    EXPECT_EQ(serverSecond - run.showStart, want.second);
    if (want.key) {
      auto record = got.record(want.key);
      ASSERT_TRUE(record);
      EXPECT_EQ(record->id, want.eventId);
    } else {
      EXPECT_TRUE(got.visit.params.empty());
    }
  }
  // The mini-game's question: the countdown fed from 24 s down to 1 s, then
  // the question's seconds down to 0.
  auto counters = [&](std::size_t visit) {
    std::vector<int> out;
    const auto& from = shown[visit];
    const std::int64_t until = visit + 1 < shown.size() ? shown[visit + 1].visit.timeMs : INT64_MAX;
    for (const auto& c : run.screens.countersOf(from.path))
      if (c.timeMs > from.visit.timeMs && c.timeMs < until) out.push_back(c.secondsLeft);
    return out;
  };
  auto countdown = counters(1);
  ASSERT_FALSE(countdown.empty());
  EXPECT_EQ(countdown.front(), 24);
  EXPECT_EQ(countdown.back(), 1);
  EXPECT_TRUE(std::is_sorted(countdown.rbegin(), countdown.rend()));
  auto question = counters(2);
  ASSERT_FALSE(question.empty());
  EXPECT_EQ(question.front(), 15);
  EXPECT_EQ(question.back(), 0);
  // The mini-game's panel came into the countdowns before events 1 and 11
  // alone, once each.
  std::size_t panels = 0;
  for (const auto& line : log.lines()) panels += line.starts_with("SYNC GAME> right symbol ");
  EXPECT_EQ(panels, 2u);
  EXPECT_TRUE(log.contains("SYNC GAME> event #1: sync game before it"));
  EXPECT_TRUE(log.contains("SYNC GAME> event #11: sync game before it"));
  // Poll results carry a share per answer; the picture its downloaded image.
  EXPECT_EQ(shown[7].record("event")->results->size(), 4u);
  EXPECT_TRUE(shown[7].record("event")->hasResults);
  EXPECT_EQ(shown[11].record("event")->loadedImgsNames->at(1), "event8img1.png");
  // One programme fetch per INIT (the closed-doors checks included) and one
  // for the re-check event.
  EXPECT_EQ(run.server.requests("compare_xml_version").size(),
            run.server.requests("get_server_time").size() + 1);
  EXPECT_GE(run.server.requests("get_server_time").size(), 6u);
  // The game is over: nothing is routed any more.
  run.runUntilServerSecond(run.showStart + 300);
  EXPECT_EQ(run.shown().size(), shown.size());
}

INSTANTIATE_TEST_SUITE_P(GameShow, SampleShow, ::testing::Values(0, 5 * 60 * 1000),
                         [](const auto& info) { return info.param ? "DeviceClockFiveMinutesFast" : "DeviceClockRight"; });

// Without answers: every result is out of time, the grade the lowest; ten
// seconds after the game-end screen the next game starts and, the show
// being over, lands on the closed-doors screen.
TEST(GameShowEnd, TheNextGameStartsTenSecondsAfterTheGameEndAndLandsOnClosedDoors) {
  engine::LogCapture log;
  e2e::ShowRun run("sample.xml", 30);
  run.G().IS_DEBUG = false;  // the release's restart, not the debug alert
  run.play();
  run.runUntilServerSecond(run.showStart + 260);
  auto shown = run.shown();
  ASSERT_GE(shown.size(), 2u);
  const auto& end = shown[shown.size() - 2];
  ASSERT_EQ(end.path, "scenes/gameEndScreen");
  EXPECT_EQ(shown.back().path, "scenes/closedDoors");
  const std::int64_t afterMs = shown.back().visit.timeMs - end.visit.timeMs;
  EXPECT_GE(afterMs, 10'400) << "entry slide, then 10 s";
  EXPECT_LE(afterMs, 10'400 + 1'000) << "and the server time and programme on the local server";
  int timesUp = 0;
  for (const auto& line : log.lines()) timesUp += line == "RESULT = TIMESUP";
  EXPECT_EQ(timesUp, 3);
  EXPECT_TRUE(log.contains("SCREEN scenes/gameEndScreen shown")) << "the line the demo waits for";
  EXPECT_TRUE(log.contains(R"(analytics: VORELLO GAME> Finished Game {"Correct Precent %":0.0,"Score":0.0})"));
  EXPECT_EQ(run.G().appState, game::APP_STATE_GAME);
}
