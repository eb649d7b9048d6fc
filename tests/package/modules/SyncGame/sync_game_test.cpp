// The sync mini-game on a virtual clock with a display and the default
// region's pictures and sounds, without the app: which events run it, the
// window in which its panel comes and goes, the one tap per panel, and what
// a right or wrong tap does to the clock offset, the running score and the
// pending bonus.
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "SyncGame.hpp"
#include "engine/audio.hpp"
#include "engine/display.hpp"
#include "engine/loop.hpp"
#include "engine/storage.hpp"
#include "engine/transition.hpp"
#include "game/StringTable.hpp"
#include "game/events.hpp"
#include "support/play_recorder.hpp"
#include "support/temp_dir.hpp"

namespace {

constexpr double kQuestionStart = 2'000'000;  // server seconds
// A 500 ms slide has ended by then (transitions move on 16 ms frames).
constexpr std::int64_t kSlideEnd = 520;

struct SyncWorld : ::testing::Test {
  testsupport::TempDir dir;
  std::shared_ptr<engine::VirtualTime> time = std::make_shared<engine::VirtualTime>();
  engine::Loop loop{time};
  // The pictures and sounds of the default region's debug copy.
  engine::Storage storage{{DEBUG_DOCS_DIR, dir / "docs", dir / "tmp"}};
  engine::Transitions transitions{loop};
  engine::Display display{loop, storage};
  engine::Audio audio{loop, storage};
  testsupport::PlayRecorder plays{audio};
  Globals G;
  std::shared_ptr<engine::Group> screen = engine::newGroup();  // the waiting screen's group

  game::EventPtr next;  // what getNextEvent gives
  std::vector<double> delays;
  std::vector<std::optional<double>> bonuses;
  std::deque<int> scripted;  // draws to give, in order; then the lowest value
  std::vector<std::pair<int, int>> drawn;
  int backgrounds = 0;
  std::unique_ptr<game::SyncGame> game;

  void SetUp() override {
    G.ROOT_DIR = engine::BaseDir::Resource;
    G.ROOT_PATH = "";
    G.STRINGS = std::make_shared<game::StringTable>(nlohmann::ordered_json{{"POINTS", "points"}});
    fresh();
  }
  // A new module over a new screen group, nothing recorded yet.
  void fresh() {
    game.reset();
    if (screen) screen->removeSelf();
    screen = engine::newGroup();
    display.stage()->insert(screen);
    delays.clear();
    bonuses.clear();
    scripted.clear();
    drawn.clear();
    backgrounds = 0;
    plays.plays.clear();
    G.userMainScore = 0.0;
    G.RING = nullptr;
    next = question(1, 3);
    game = std::make_unique<game::SyncGame>(game::SyncGameDeps{
        .loop = loop,
        .transitions = transitions,
        .display = display,
        .audio = audio,
        .globals = G,
        .nextEvent = [this] { return next; },
        .setServerDelay = [this](double d) { delays.push_back(d); },
        .setSyncBonus = [this](std::optional<double> b) { bonuses.push_back(b); },
        .deviceSeconds = [this] { return loop.deviceEpochSeconds(); },
        .draw =
            [this](int lo, int hi) {
              drawn.emplace_back(lo, hi);
              if (scripted.empty()) return lo;
              int v = scripted.front();
              scripted.pop_front();
              return v;
            },
        .addBackground = [this](engine::Group&) { ++backgrounds; },
    });
  }
  void TearDown() override { game.reset(); }

  static game::EventPtr question(int index, std::optional<double> rightAnswer) {
    auto e = std::make_shared<game::EventRecord>();
    e->index = index;
    e->eventType = game::EVENT_TYPE_QUESTION;
    e->startTime = kQuestionStart;
    e->duration = 15;
    e->rightAnswer = rightAnswer;
    return e;
  }

  // Checks one tick (400 ms) apart.
  void countdown(const std::vector<int>& seconds) {
    for (int s : seconds) {
      game->CHECK(s, *screen);
      loop.advance(400);
    }
  }
  bool panelInView() const { return game->syncGroup->parent() == screen.get() && game->syncGroup->x == 0; }
  void tapSymbol(int k) {
    auto c = engine::Display::centerOf(*game->symbol(k));
    display.touch(engine::TouchPhase::Began, c.x, c.y);
    display.touch(engine::TouchPhase::Ended, c.x, c.y);
  }
  std::vector<std::string> played() const {
    std::vector<std::string> out;
    for (const auto& p : plays.plays) out.push_back(p.path);
    return out;
  }
};

}  // namespace

TEST_F(SyncWorld, RunsBeforeTheFirstSixthEleventhAndSixteenthQuestionsPositionsOnly) {
  const std::vector<std::pair<int, bool>> cases = {{1, true},  {11, true},  {21, true},  {31, true}, {2, false},
                                                   {3, false}, {6, false},  {12, false}, {41, false}};
  for (const auto& [index, runs] : cases) {
    next = question(index, 2);
    game->Init(screen.get());
    EXPECT_EQ(game->ShouldShow_SyncGame, runs) << "event #" << index;
    EXPECT_EQ(game->currectAnswer, "pic2");
  }
  next = nullptr;
  game->Init(screen.get());
  EXPECT_FALSE(game->ShouldShow_SyncGame) << "no next event";
  game->CHECK(18, *screen);
  EXPECT_EQ(game->syncGroup->parent(), nullptr);
}

TEST_F(SyncWorld, ThePanelEntersOnceAtTheFirstCheckFromEighteenToSixteenSeconds) {
  struct Case {
    std::vector<int> checks;
    bool enters;
  };
  const std::vector<Case> cases = {
      {{20, 19, 18, 18, 17}, true}, {{17, 16}, true}, {{16}, true}, {{15, 14, 13}, false}, {{19, 19}, false}};
  for (const auto& c : cases) {
    fresh();
    game->Init(screen.get());
    countdown(c.checks);
    loop.advance(kSlideEnd);
    EXPECT_EQ(game->didOverlayShowYet, c.enters);
    EXPECT_EQ(panelInView(), c.enters);
    // One set of objects: the logo, the title, four symbols and the points text.
    EXPECT_EQ(game->syncGroup->numChildren(), c.enters ? 7u : 0u);
    EXPECT_EQ(backgrounds, c.enters ? 1 : 0);
  }
}

TEST_F(SyncWorld, SymbolsTakeTapsOnlyOnceTheSlideHasEndedAndThePanelLeavesAtFourSeconds) {
  auto ring = engine::newRect(screen.get(), 540, 960, 100, 100);
  G.RING = ring;
  game->Init(screen.get());
  game->CHECK(18, *screen);
  EXPECT_EQ(ring->alpha, 0);
  EXPECT_EQ(game->syncGroup->x, -G._Actual_W);  // starts one visible width to the left
  loop.advance(250);
  EXPECT_FALSE(game->acceptsTaps());
  EXPECT_GT(game->syncGroup->x, -G._Actual_W);
  EXPECT_LT(game->syncGroup->x, 0);
  loop.advance(kSlideEnd - 250);
  EXPECT_TRUE(game->acceptsTaps());
  EXPECT_TRUE(panelInView());
  countdown({17, 10, 5});
  EXPECT_TRUE(panelInView()) << "stays until the end mark";
  game->CHECK(4, *screen);
  EXPECT_FALSE(game->didOverlayShowYet);
  EXPECT_FALSE(game->acceptsTaps());
  loop.advance(kSlideEnd);
  EXPECT_EQ(game->syncGroup->x, -G._Actual_W);
  EXPECT_EQ(ring->alpha, 1);
  game->CHECK(3, *screen);  // once out, later checks do nothing
  EXPECT_EQ(game->syncGroup->x, -G._Actual_W);
}

TEST_F(SyncWorld, TheFourPlacesAreShuffledByFisherYatesFromTheDraws) {
  // Places: upper left, upper right, lower left, lower right. Draws j = 1
  // for i = 4, 3, 2 give symbols 1..4 at UR, LL, LR, UL.
  scripted = {1, 1, 1};
  game->Init(screen.get());
  game->CHECK(18, *screen);
  EXPECT_EQ(drawn, (std::vector<std::pair<int, int>>{{1, 4}, {1, 3}, {1, 2}}));
  const double left = G._CX - G.SIZE(230), right = G._CX + G.SIZE(230);
  EXPECT_EQ(game->symbol(1)->x, right);
  EXPECT_EQ(game->symbol(2)->x, left);
  EXPECT_EQ(game->symbol(3)->x, right);
  EXPECT_EQ(game->symbol(4)->x, left);
  EXPECT_LT(game->symbol(1)->y, game->symbol(2)->y);
  EXPECT_EQ(game->symbol(2)->y, game->symbol(3)->y);
  EXPECT_EQ(game->symbol(4)->y, game->symbol(1)->y);
  for (int k = 1; k <= 4; ++k) {
    EXPECT_EQ(game->symbol(k)->tag, engine::Tag("pic" + std::to_string(k)));
    EXPECT_EQ(game->symbol(k)->xScale, 1.6);
  }
}

TEST_F(SyncWorld, ARightTapAlignsTheClockAtOnceAndAddsTheBonusTwoSecondsLater) {
  // Right taps from several running scores: the score becomes the text of
  // the new total.
  struct Case {
    ScoreValue before;
    std::string after;
    int soundDraw;
    const char* sound;
  };
  const std::vector<Case> cases = {{0.0, "50", 1, "sounds/correctAnswer1.mp3"},
                                   {std::string("120"), "170", 2, "sounds/correctAnswer2.mp3"},
                                   {30.5, "80.5", 1, "sounds/correctAnswer1.mp3"}};
  for (const auto& c : cases) {
    fresh();
    G.userMainScore = c.before;
    next = question(1, 3);
    game->Init(screen.get());
    game->CHECK(17, *screen);
    loop.advance(kSlideEnd);
    scripted = {c.soundDraw};
    const std::int64_t tapSecond = loop.deviceEpochSeconds();
    tapSymbol(3);
    EXPECT_EQ(game->symbol(3)->xScale, 0.9);
    EXPECT_EQ(game->symbol(3)->alpha, 0.7);
    EXPECT_EQ(played(), std::vector<std::string>{c.sound});
    // The offset: the device clock minus (the event's start minus 11), so
    // that the countdown to it stands at 11 s.
    ASSERT_EQ(delays.size(), 1u);
    EXPECT_EQ(delays[0], static_cast<double>(tapSecond) - (kQuestionStart - 11));
    EXPECT_EQ(kQuestionStart + delays[0] - static_cast<double>(tapSecond), 11);
    EXPECT_EQ(game->pointsText()->text, "+50");
    loop.advance(kSlideEnd);
    EXPECT_EQ(game->pointsText()->xScale, 1);
    loop.advance(1990 - kSlideEnd);
    EXPECT_TRUE(bonuses.empty()) << "nothing before 2000 ms";
    EXPECT_EQ(scoreNumber(G.userMainScore), scoreNumber(c.before));
    loop.advance(20);
    EXPECT_EQ(std::get<std::string>(G.userMainScore), c.after);
    EXPECT_EQ(bonuses, std::vector<std::optional<double>>{50.0});
    EXPECT_FALSE(game->pointsText()->isVisible);
    EXPECT_FALSE(game->didOverlayShowYet);
    loop.advance(kSlideEnd);
    EXPECT_EQ(game->syncGroup->x, -G._Actual_W);
  }
}

TEST_F(SyncWorld, InAnInstalledPackageTheTapsStillSoundFromTheAppsResources) {
  // Scripts and pictures from the documents folder, as after an install;
  // the sounds ship with the app alone.
  std::filesystem::create_directories(dir / "docs");
  std::filesystem::copy(std::filesystem::path(DEBUG_DOCS_DIR) / "pics", dir / "docs" / "pics",
                        std::filesystem::copy_options::recursive);
  G.ROOT_DIR = engine::BaseDir::Documents;
  fresh();
  game->Init(screen.get());
  game->CHECK(17, *screen);
  loop.advance(kSlideEnd);
  scripted = {1};
  tapSymbol(3);
  EXPECT_EQ(played(), std::vector<std::string>{"sounds/correctAnswer1.mp3"});
}

TEST_F(SyncWorld, AWrongTapLeavesTheClockAloneAndASecondTapDoesNothing) {
  game->Init(screen.get());  // the right symbol is 3
  game->CHECK(17, *screen);
  loop.advance(kSlideEnd);
  scripted = {2};
  tapSymbol(1);
  EXPECT_EQ(played(), std::vector<std::string>{"sounds/wrongAnswer2.mp3"});
  EXPECT_EQ(game->pointsText()->text, "0 points");
  tapSymbol(3);
  EXPECT_EQ(played().size(), 1u) << "one try per panel";
  EXPECT_EQ(game->symbol(3)->xScale, 1.6);
  loop.advance(kSlideEnd);
  EXPECT_DOUBLE_EQ(game->pointsText()->xScale, 0.55);
  loop.advance(1990 - kSlideEnd);
  EXPECT_TRUE(game->didOverlayShowYet);
  loop.advance(20);
  EXPECT_FALSE(game->didOverlayShowYet);
  EXPECT_TRUE(game->pointsText()->isVisible) << "goes out with the panel";
  loop.advance(kSlideEnd);
  EXPECT_EQ(game->syncGroup->x, -G._Actual_W);
  EXPECT_TRUE(delays.empty());
  EXPECT_TRUE(bonuses.empty());
  EXPECT_EQ(scoreNumber(G.userMainScore), 0);
}

TEST_F(SyncWorld, WithoutARightSymbolEveryTapIsWrong) {
  for (std::optional<double> right : {std::optional<double>(5), std::optional<double>()}) {
    for (int k = 1; k <= 4; ++k) {
      fresh();
      next = question(11, right);
      game->Init(screen.get());
      EXPECT_TRUE(game->ShouldShow_SyncGame);
      game->CHECK(16, *screen);
      loop.advance(kSlideEnd);
      tapSymbol(k);
      EXPECT_EQ(game->pointsText()->text, "0 points") << "symbol " << k;
      loop.advance(2000);
      EXPECT_TRUE(delays.empty());
      EXPECT_TRUE(bonuses.empty());
    }
  }
}

TEST_F(SyncWorld, ARightTapWithNoNextEventStillAddsTheBonus) {
  game->Init(screen.get());
  game->CHECK(17, *screen);
  loop.advance(kSlideEnd);
  next = nullptr;
  tapSymbol(3);
  EXPECT_TRUE(delays.empty());
  loop.advance(2000);
  EXPECT_EQ(bonuses, std::vector<std::optional<double>>{50.0});
  EXPECT_EQ(std::get<std::string>(G.userMainScore), "50");
}

TEST_F(SyncWorld, APanelLeftInPlaceGoesAtTheNextInitButAPendingTapRunsToItsEnd) {
  game->Init(screen.get());
  game->CHECK(18, *screen);
  loop.advance(kSlideEnd);
  // The screen was left with the panel in; the next countdown starts.
  next = question(21, 4);
  game->Init(screen.get());
  EXPECT_FALSE(game->didOverlayShowYet);
  EXPECT_EQ(game->syncGroup->x, -G._Actual_W);
  game->CHECK(18, *screen);
  loop.advance(kSlideEnd);
  EXPECT_TRUE(panelInView());
  EXPECT_EQ(game->syncGroup->numChildren(), 7u) << "earlier objects cleared";
  tapSymbol(4);
  // Shown again during the wait: the wait still ends with the bonus.
  game->Init(screen.get());
  EXPECT_TRUE(game->didOverlayShowYet);
  loop.advance(2000);
  EXPECT_EQ(bonuses.size(), 1u);
  EXPECT_FALSE(game->didOverlayShowYet);
}

TEST(SyncGameMarks, StartEndAndResyncAreTheWindowRoundedHalfUp) {
  EXPECT_EQ(game::SyncGame_Start, 18);
  EXPECT_EQ(game::SyncGame_End, 4);
  EXPECT_EQ(game::SyncGame_RESYNC_in_Sec, 11);
  EXPECT_EQ(game::nearestSecond(2.5), 3);
  EXPECT_EQ(game::nearestSecond(2.49), 2);
}
