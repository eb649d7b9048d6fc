// The screen "scenes/resultsScreen", shown for a question-results event: it
// tells the player whether the answer to the last question (routing
// parameter `result`) was right, wrong or missing, and shows the running
// score.
#include <memory>
#include <optional>
#include <string>

#include "common/BackButton.hpp"
#include "common/ScoreBox.hpp"
#include "engine/display.hpp"
#include "engine/log.hpp"
#include "engine/scene.hpp"
#include "game/EventRecord.hpp"
#include "game/globals.hpp"
#include "game/modules/eventsManager.hpp"
#include "game/params.hpp"
#include "game/script.hpp"

namespace {

// One verdict's look: `key` is the word that is logged and kept in RESULT_, `picture` is a path
// appended to ROOT_PATH, and `scale` applies to both axes.
struct ResultLook {
  const char* key;
  const char* picture;
  double scale;
};

constexpr ResultLook kTimesUp{"TIMESUP", "pics/ResultsScreen/TIMESUP/outOfTime.png", 1.3};
constexpr ResultLook kCorrect{"CORRECT", "pics/ResultsScreen/CORRECT/correct.png", 1.5};
constexpr ResultLook kWrong{"WRONG", "pics/ResultsScreen/WRONG/wrong.png", 1.5};

class ResultsScreen final : public engine::Scene {
 public:
  explicit ResultsScreen(Globals& G) : G_(G), display_(*G.svc.display) {}
  // Covers a screen destroyed while its result is still up; after a hide the members are already
  // empty and nothing happens.
  ~ResultsScreen() override { removeThisShowing(); }

  void create(engine::SceneEvent&) override {
    game::Add_Game_Screen_Furniture(G_, *view, game::GameScreenTop::LogoAndBack);
  }

  void show(engine::SceneEvent& e) override {
    if (e.phase == engine::Phase::Will) {
      engine::log("SCREEN scenes/resultsScreen shown");
      // The question must be stored in this phase, because the Did phase reads question_ to work
      // out the verdict.
      takeLastQuestion(e.params);
    } else {
      Calculate_CORRECT_WRONG_TIMESUP();
    }
  }

  void hide(engine::SceneEvent& e) override {
    if (e.phase == engine::Phase::Will) removeThisShowing();
  }

 private:
  void takeLastQuestion(const engine::Params& params) {
    if (const game::EventPtr* result = game::params::result.find(params); result && *result) {
      question_ = *result;
      return;
    }
    // Nothing routes here without the question: a made-up one, answered wrong.
    auto madeUp = std::make_shared<game::EventRecord>();
    madeUp->id = 1100;
    madeUp->rightAnswer = 1;
    // The choice is stored under the made-up id so that the later lookup finds it: 2 against a
    // right answer of 1 gives WRONG rather than TIMESUP.
    G_.eventsManager->setEventUserSelection(madeUp->id, 2);
    question_ = madeUp;
  }

  void Calculate_CORRECT_WRONG_TIMESUP() {
    // Clears what an earlier showing may have left, so pictures and score boxes don't pile up in
    // the view.
    removeThisShowing();
    std::optional<int> choice = G_.eventsManager->getEventUserSelection(question_ ? question_->id : std::nullopt);
    const ResultLook* look = &kTimesUp;
    // Without a recorded choice the look stays TIMESUP. With right answer 3, a choice of 3 gives
    // CORRECT and 2 gives WRONG; a question that has no right answer also gives WRONG for any
    // choice.
    if (choice) look = question_->rightAnswer && *choice == *question_->rightAnswer ? &kCorrect : &kWrong;
    RESULT_ = look->key;
    engine::log(std::string("RESULT = ") + RESULT_);
    Show_Screen_By_RESULT(*look);
    scoreBox_ = std::make_unique<game::ScoreBox>(G_, *view, game::ScoreBoxLook::Summary);
  }

  void Show_Screen_By_RESULT(const ResultLook& look) {
    resultGroup_ = engine::newGroup(view.get());
    // If the picture can't be loaded, the group stays empty and the showing goes on with the score
    // box alone.
    if (auto img = display_.newImage(resultGroup_.get(), G_.ROOT_PATH + look.picture, G_.ROOT_DIR)) {
      img->xScale = img->yScale = look.scale;
      img->x = G_._CX;
      img->y = G_._CY - 100;
    }
  }

  // The result picture and score box of the showing, those that were built.
  void removeThisShowing() {
    // Removing the group takes the picture inside it off the screen too; the resets make a
    // repeated call do nothing.
    if (resultGroup_) resultGroup_->removeSelf();
    resultGroup_.reset();
    if (scoreBox_) scoreBox_->remove();
    scoreBox_.reset();
  }

  Globals& G_;
  engine::Display& display_;
  // Set at the start of each show and kept after the hide, until the next show replaces it.
  game::EventPtr question_;
  std::string RESULT_;
  std::shared_ptr<engine::Group> resultGroup_;
  std::unique_ptr<game::ScoreBox> scoreBox_;
};

}  // namespace

SCRIPT_MAIN(G) { return std::make_shared<ResultsScreen>(G); }
