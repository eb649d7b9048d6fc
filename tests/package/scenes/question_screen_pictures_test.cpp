// The question screen drawn offscreen with each region's resources package,
// the way a release lays the packages out in the documents folder: the four
// buttons with the time bar a third drained, then answer 3 held down. The
// pictures are kept in the build's screenshots folder for a person to look
// at; the test checks that each was drawn and that the held button changes
// what is seen.
#include <gtest/gtest.h>

#include <string>

#include "engine/display.hpp"
#include "game/modules/SceneRouter.hpp"
#include "game/params.hpp"
#include "game/screens.hpp"
#include "support/region_pictures.hpp"
#include "support/screen_fakes.hpp"
#include "support/view_search.hpp"

namespace {

class QuestionPictures : public ::testing::TestWithParam<const char*>, public testsupport::RegionPictures {};

}  // namespace

TEST_P(QuestionPictures, FourButtonsTheTimeBarAndAHeldAnswer) {
  useRegion(GetParam());
  Globals& G = host->globals();
  G.gameManager = std::make_shared<testsupport::RecordingGame>();
  G.eventsManager = std::make_shared<testsupport::AnswerLog>();
  G.userMainScore = std::string("1180");

  auto& loop = host->loop();
  engine::SceneOptions o;
  o.effect = "crossFade";
  o.time = 400;
  game::params::event.set(o.params, testsupport::fourAnswerQuestion());
  G.SceneRouter->gotoScene("scenes/questionScreen", o);
  loop.advance(420);
  auto screen = G.SceneRouter->getScene("scenes/questionScreen");
  std::dynamic_pointer_cast<game::CounterScreen>(screen)->UpdateCounter(15);
  loop.advance(5000);
  auto shot = [&](const std::string& name) { return RegionPictures::shot("questionScreen", name); };
  auto buttons = shot("buttons");
  auto three = testsupport::findTagged(*screen->view, engine::Tag(3));
  ASSERT_TRUE(three);
  auto at = engine::Display::centerOf(*three);
  host->display().touch(engine::TouchPhase::Began, at.x, at.y);
  loop.advance(16);
  EXPECT_NE(shot("answer3-held"), buttons);
}

INSTANTIATE_TEST_SUITE_P(Regions, QuestionPictures, ::testing::Values("IL", "AR"),
                         [](const auto& info) { return std::string(info.param); });
