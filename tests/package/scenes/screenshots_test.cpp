// Each of these screens photographed at a fixed moment in the regions IL
// (right to left) and AR, compared with its reference picture in
// tests/fixtures/screens (SCREENSHOTS_UPDATE=1 rewrites them).
#include "game/EventRecord.hpp"
#include "game/modules/eventsManager.hpp"
#include "game_screens.hpp"
#include "support/programme.hpp"
#include "support/screenshots.hpp"

namespace {

// A 360 by 640 window drawn offscreen, so that the size of the pictures does not depend on the
// machine's display.
engine::Settings offscreen() {
  engine::Settings s;
  s.set("display.renderer", "offscreen");
  s.set("display.windowWidth", 360);
  s.set("display.windowHeight", 640);
  return s;
}

struct Shots : ::testing::WithParamInterface<std::string>, screentest::GameScreens {
  // GetParam is static, so it can already be used here to build the base class with the region.
  Shots() : GameScreens(GetParam(), offscreen()) { G().IS_DEBUG = false; }
  std::string region() const { return GetParam(); }
  void expectShot(const std::string& screen) {
    EXPECT_TRUE(testsupport::matchesReferenceScreen(*host, screen + "-" + region()));
  }
  // The right answer is fixed at 2, so a choice of 2 is right, 3 is wrong and none is out of time.
  // Use a new id for each call within a test, since the first choice logged for an id decides.
  void resultOf(double id, std::optional<int> choice) {
    auto q = std::make_shared<game::EventRecord>();
    q->id = id;
    q->rightAnswer = 2;
    if (choice) G().eventsManager->setEventUserSelection(q->id, *choice);
    engine::Params p;
    game::params::result.set(p, q);
    route("scenes/resultsScreen", p, "crossFade", 0);
  }
  // Questions get ids from 100 and start 30 s apart: ten of them run from 2'000'000'000 to
  // 2'000'000'270. The closing text event starts at 2'000'001'000, after them all. The file must
  // be written before parseXML reads it.
  void programmeOf(int questions) {
    std::vector<testsupport::ProgrammeEvent> events;
    for (int i = 0; i < questions; ++i) events.push_back(testsupport::question(100 + i, 2'000'000'000 + 30 * i, 20));
    events.push_back(testsupport::text(99, 2'000'001'000, 10));
    host->storage().write(engine::BaseDir::Documents, G().EVENTS_FILE_NAME,
                          testsupport::programmeXml(7, 2'000'000'000, events));
    G().eventsManager->parseXML();
  }
};

}  // namespace

TEST_P(Shots, WaitingForResultsMidSwing) {
  route("scenes/waitForResultsScreen", {}, "crossFade", 0);
  // Halfway through the first one-second swing the easing is at its flattest, near 15 degrees, so
  // a small shift in time hardly alters the picture.
  loop().advance(500);
  expectShot("waitForResultsScreen");
}

TEST_P(Shots, ResultsRightWrongAndOutOfTime) {
  G().userMainScore = std::string("180");
  resultOf(1, 2);
  expectShot("resultsScreen-correct");
  resultOf(2, 3);
  expectShot("resultsScreen-wrong");
  resultOf(3, std::nullopt);
  expectShot("resultsScreen-timesup");
}

TEST_P(Shots, PleaseWaitWithTheWalkersOnTheirWay) {
  route("scenes/pleaseWaitScreen", {}, "crossFade", 0);
  loop().advance(600);
  expectShot("pleaseWaitScreen");
}

TEST_P(Shots, GameEndTopAndLowGrades) {
  programmeOf(10);
  game->correct = 9;
  G().userMainScore = std::string("1480");
  route("scenes/gameEndScreen", {}, "fromBottom", 0);
  expectShot("gameEndScreen-top");
  // Goes by way of another screen so that the end screen is shown afresh with the low score.
  route("scenes/errorScreen", {}, "crossFade", 0);
  game->correct = 2;
  G().userMainScore = std::string("95");
  route("scenes/gameEndScreen", {}, "fromBottom", 0);
  expectShot("gameEndScreen-low");
}

TEST_P(Shots, Error) {
  route("scenes/errorScreen", {}, "fromBottom", 0);
  expectShot("errorScreen");
}

INSTANTIATE_TEST_SUITE_P(Regions, Shots, ::testing::Values("IL", "AR"), [](const auto& info) { return info.param; });

TEST_P(Shots, AScreenOtherThanItsReferenceIsToldApart) {
  // While the references are being rewritten, a mismatch cannot be expected from the comparison
  // below.
  if (testsupport::updatingReferenceScreens()) GTEST_SKIP() << "the references are being rewritten";
  resultOf(1, 2);
  EXPECT_FALSE(testsupport::matchesReferenceScreen(*host, "resultsScreen-wrong-" + region()));
}
