// The waiting screen drawn offscreen with each region's resources package,
// the way a release lays the packages out in the documents folder: the plain
// countdown, the countdown under the mini-game's panel and the panel after a
// right tap. The pictures are kept in the build's screenshots folder for a
// person to look at; the test checks that each was drawn and that the panel
// changes what is seen.
#include <gtest/gtest.h>

#include <string>

#include "engine/display.hpp"
#include "game/modules/SceneRouter.hpp"
#include "game/modules/eventsManager.hpp"
#include "game/screens.hpp"
#include "support/programme.hpp"
#include "support/region_pictures.hpp"
#include "support/view_search.hpp"

namespace {

class WaitingPictures : public ::testing::TestWithParam<const char*>, public testsupport::RegionPictures {};

}  // namespace

TEST_P(WaitingPictures, PlainCountdownPanelAndRightTap) {
  useRegion(GetParam());
  Globals& G = host->globals();
  loadGameModules();
  auto& loop = host->loop();
  const std::int64_t now = loop.deviceEpochSeconds();
  host->storage().write(engine::BaseDir::Documents, G.EVENTS_FILE_NAME,
                        testsupport::programmeXml(1, static_cast<double>(now),
                                                  {testsupport::question(101, static_cast<double>(now + 30), 15)}));
  ASSERT_TRUE(G.eventsManager->parseXML().hasEvents);

  engine::SceneOptions o;
  o.effect = "fromBottom";
  o.time = 400;
  G.SceneRouter->gotoScene("scenes/waitingScreen", o);
  loop.advance(420);
  auto screen = G.SceneRouter->getScene("scenes/waitingScreen");
  auto counter = std::dynamic_pointer_cast<game::CounterScreen>(screen);
  // The mini-game's symbols are shuffled at random: those pictures are only kept.
  auto shot = [&](const std::string& name) {
    return RegionPictures::shot("waitingScreen", name, !name.starts_with("syncGame"));
  };
  counter->UpdateCounter(25);
  loop.advance(700);  // the heartbeat at its smallest
  auto plain = shot("countdown");
  counter->UpdateCounter(18);
  loop.advance(520);
  auto panel = shot("syncGame");
  EXPECT_NE(plain, panel);
  // The right symbol is the question's right answer, 1.
  auto right = testsupport::findTagged(*screen->view, engine::Tag("pic1"));
  ASSERT_TRUE(right);
  auto at = engine::Display::centerOf(*right);
  host->display().touch(engine::TouchPhase::Began, at.x, at.y);
  host->display().touch(engine::TouchPhase::Ended, at.x, at.y);
  loop.advance(600);
  EXPECT_NE(shot("syncGame-right"), panel);
  counter->UpdateCounter(3);
  counter->UpdateCounter(2);
  loop.advance(2000);  // the panel has left
  shot("ready-set");
}

INSTANTIATE_TEST_SUITE_P(Regions, WaitingPictures, ::testing::Values("IL", "AR"),
                         [](const auto& info) { return std::string(info.param); });
