// The results screen: right, wrong or out of time by the first choice
// logged for the last question, and a score box of the running score at
// each showing.
#include "game/EventRecord.hpp"
#include "game/modules/eventsManager.hpp"
#include "game_screens.hpp"

namespace {

using screentest::GameScreens;

constexpr const char* kResults = "scenes/resultsScreen";

// Without a right answer the event stands for a poll.
game::EventPtr question(double id, std::optional<double> rightAnswer) {
  auto q = std::make_shared<game::EventRecord>();
  q->id = id;
  q->eventType = 1;
  q->rightAnswer = rightAnswer;
  return q;
}

struct Results : GameScreens {
  void showResultOf(const game::EventPtr& q) {
    engine::Params p;
    game::params::result.set(p, q);
    route(kResults, p);
  }
  // The one result picture shown, by its file name; "" for none, "many" for more.
  std::string resultPicture() {
    // The count runs over all three names, so a single picture drawn twice gives "many" just as
    // two different ones do.
    std::string found;
    int n = 0;
    for (const char* name : {"outOfTime.png", "correct.png", "wrong.png"})
      for (const auto& img : imagesOf(kResults, name)) {
        found = name;
        ++n;
        // Every lookup also checks that the picture is centred across, so each test that asks for
        // the result covers its place too.
        EXPECT_EQ(img->x, G()._CX);
      }
    return n > 1 ? "many" : found;
  }
};

}  // namespace

TEST_F(Results, TheFirstChoiceLoggedForTheQuestionDecidesTheResult) {
  struct Case {
    const char* what;
    std::vector<int> logged;
    std::optional<double> rightAnswer;
    const char* picture;
    double scale;
  };
  const std::vector<Case> cases = {
      {"the right answer", {2}, 2, "correct.png", 1.5},
      {"another answer", {3}, 2, "wrong.png", 1.5},
      {"nothing logged", {}, 2, "outOfTime.png", 1.3},
      {"right first, then wrong", {2, 3}, 2, "correct.png", 1.5},
      {"wrong first, then right", {3, 2}, 2, "wrong.png", 1.5},
      {"a poll, which has no right answer", {1}, std::nullopt, "wrong.png", 1.5},
  };
  // Each case gets an id of its own, 501 to 506, because the first choice logged for an id
  // decides: under a shared id the 2 of the first case would settle all the later ones.
  double id = 500;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto q = question(++id, c.rightAnswer);
    // An empty list logs nothing, which is what makes the third case out of time.
    for (int choice : c.logged) G().eventsManager->setEventUserSelection(q->id, choice);
    showResultOf(q);
    EXPECT_EQ(resultPicture(), c.picture);
    auto shown = imagesOf(kResults, c.picture);
    // An assertion and not an expectation, since the next line reads the first element.
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0]->xScale, c.scale);
    leaveFor();
    EXPECT_EQ(resultPicture(), "") << "removed as the screen leaves";
  }
}

TEST_F(Results, EachShowingHasOneScoreBoxWithTheScoreOfItsMoment) {
  G().userMainScore = std::string("180");
  showResultOf(question(1, 1));
  EXPECT_EQ(scoreBoxes(kResults), 1);
  EXPECT_EQ(scoreText(kResults), G().STRINGS->text("YOUR_SCORE") + "180");
  leaveFor();
  EXPECT_EQ(scoreBoxes(kResults), 0);

  G().userMainScore = std::string("375");
  showResultOf(question(2, 1));
  EXPECT_EQ(scoreBoxes(kResults), 1);
  EXPECT_EQ(scoreText(kResults), G().STRINGS->text("YOUR_SCORE") + "375");
}

TEST_F(Results, ShownAgainInPlaceItShowsTheNewQuestionsResult) {
  // No choice is logged for the second question, so its result must be out of time. Had the first
  // picture stayed, the lookup would answer "many".
  auto first = question(7, 1), second = question(8, 1);
  G().eventsManager->setEventUserSelection(first->id, 1);
  showResultOf(first);
  EXPECT_EQ(resultPicture(), "correct.png");
  showResultOf(second);  // the screen on screen, routed again
  EXPECT_EQ(resultPicture(), "outOfTime.png");
  EXPECT_EQ(scoreBoxes(kResults), 1);
}

TEST_F(Results, WithoutAQuestionAMadeUpOneIsAnsweredWrong) {
  route(kResults);
  EXPECT_EQ(resultPicture(), "wrong.png");
  // The test logs no choice itself, so the 2 read here was logged while the screen was shown.
  EXPECT_EQ(G().eventsManager->getEventUserSelection(1100.0), 2);
}

TEST_F(Results, LeftBeforeItWasFullyShownNothingOfThatShowingStays) {
  G().eventsManager->setEventUserSelection(3.0, 1);
  engine::SceneOptions o;
  o.effect = "crossFade";
  o.time = 500;
  game::params::result.set(o.params, question(3, 1));
  G().SceneRouter->gotoScene(kResults, o);
  // Stops 200 ms into the 500 ms fade, so the screen is left while it is still coming in.
  loop().advance(200);
  leaveFor();
  EXPECT_EQ(resultPicture(), "");
  EXPECT_EQ(scoreBoxes(kResults), 0);
}
