// The screen "scenes/questionScreen": four answer buttons in a 2x2 grid, the
// time bar and the running score, for question and poll events alike. The
// question and its answers are on television, not here.
//
// A press on an answer holds the game's tick; its release logs the choice,
// scores a right answer by the question's points and the speed of the
// release, counts it, sends it to the game server for a registered player
// and moves on to the waiting-for-results screen. One answer per showing.
//
// The time bar: the state machine's first UpdateCounter of a showing builds
// it and starts its fill sliding out over the seconds left. It stands
// between the top logo and the upper row of buttons, where the player sees
// it drain.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "common/BackButton.hpp"
#include "common/ScoreBox.hpp"
#include "engine/device.hpp"
#include "engine/display.hpp"
#include "engine/log.hpp"
#include "engine/loop.hpp"
#include "engine/scene.hpp"
#include "engine/transition.hpp"
#include "engine/ui.hpp"
#include "game/EventRecord.hpp"
#include "game/deploy.hpp"
#include "game/globals.hpp"
#include "game/modules/SceneRouter.hpp"
#include "game/modules/USER_Handler.hpp"
#include "game/modules/Sounds.hpp"
#include "game/modules/Visual_Helper.hpp"
#include "game/modules/eventsManager.hpp"
#include "game/modules/gameManager.hpp"
#include "game/modules/jsonManager.hpp"
#include "game/params.hpp"
#include "game/screens.hpp"
#include "game/script.hpp"

namespace {

using engine::DisplayObject;
using engine::Group;
using engine::Image;
using engine::TouchEvent;
using engine::TouchPhase;

constexpr int kButtons = 4;
// The tick resumes this long after an answer's release.
constexpr std::int64_t kResumeAfterMs = 500;
// Where the time bar's frame stands: its centre this far above the canvas's
// centre, clear of the logo and of the upper row of buttons.
constexpr double kTimeBarAboveCentre = 500;

// The points of a right answer released elapsedMs after the question was
// fully shown: the question's points plus a speed bonus that falls by one
// point every 100 ms and by ten more at every half second past the first
// 250 ms, never below 0; halves round upward. Worked in hundredths of a
// point, so that the halves are exact.
double Calculate_Score(std::int64_t elapsedMs, double questionPoints) {
  const std::int64_t t = elapsedMs - 250;
  // t/1000 to the nearest whole number, halves upward (t >= -250 here).
  const std::int64_t s = static_cast<std::int64_t>(std::floor((static_cast<double>(t) + 500) / 1000));
  const std::int64_t bonusHundredths = std::max<std::int64_t>(0, 10000 - (1000 * s + t));
  return std::floor(questionPoints + static_cast<double>(bonusHundredths) / 100 + 0.5);
}

// The question a showing without an event uses.
game::EventPtr madeUpQuestion() {
  auto e = std::make_shared<game::EventRecord>();
  e->eventType = 1;
  e->answers = game::TextList{{1, "1"}, {2, "2"}, {3, "3"}, {4, "4"}};
  e->rightAnswer = 2;
  e->score = 1000;
  return e;
}

std::string decimal(double v) { return game::HeaderValue::numberText(v); }

class QuestionScreen final : public engine::Scene, public game::CounterScreen {
 public:
  explicit QuestionScreen(Globals& G)
      : G_(G), backTouch_(game::backButtonHandler(*G.svc.display, [this] { Go_Back_to_MainMenu(); })) {}

  void create(engine::SceneEvent&) override {
    Group& group = *view;
    G_.VISUAL_HELPER->Add_BG_VorelloGame(group);
    G_.VISUAL_HELPER->Add_Top_Small_LOGO_noBar(group, handler());
    G_.VISUAL_HELPER->Add_Footer(group);
    scoreBox_ = std::make_unique<game::ScoreBox>(G_, group, game::ScoreBoxLook::Question);
  }

  void show(engine::SceneEvent& e) override {
    if (e.phase == engine::Phase::Will) engine::log("SCREEN scenes/questionScreen shown");
    if (e.phase != engine::Phase::Did) return;
    if (const game::EventPtr* p = game::params::event.find(e.params); p && *p) {
      event_ = *p;
    } else {
      G_.userMainScore = 50.0;
      event_ = madeUpQuestion();
    }
    G_.SOUNDS->PlaySound("Question Start");
    questionStartTime_ = G_.svc.loop->nowMs();
    answered_ = false;
    if (!servable(*event_))
      G_.svc.ui->showAlert("ERROR", "Not Ready for this type of event", {"OK"});
    else
      Create_4_Buttons();
    scoreBox_->show();  // Show_USER_TOTAL_SCORE
  }

  void hide(engine::SceneEvent& e) override {
    if (e.phase != engine::Phase::Did) return;
    Remove_Buttons();
    Remove_Counter();
    scoreBox_->hideText();
  }

  void destroy(engine::SceneEvent&) override {
    Remove_Buttons();
    Remove_Counter();
    scoreBox_.reset();
  }

  void UpdateCounter(int secondsLeft) override {
    noteCounter(secondsLeft);
    if (!timeBar_) Create_and_Show_VISUAL_COUNTER(secondsLeft);
  }

 private:
  struct Button {
    std::shared_ptr<Group> group;
    std::shared_ptr<Image> unselected, selected, off;
  };

  // Loaded images, the question's text on the phone or other than four
  // answers: not served here.
  static bool servable(const game::EventRecord& e) {
    if (e.loadedImgsNames && !e.loadedImgsNames->empty()) return false;
    if (e.displayQuestionText) return false;
    return e.answers && e.answers->size() == kButtons;
  }

  engine::TouchListener handler() {
    return [this](TouchEvent& e) { return onTouch(e); };
  }

  std::shared_ptr<Image> look(Group& group, int i, const char* kind) {
    auto img = G_.svc.display->newImage(
        &group, G_.ROOT_PATH + "pics/QuestionScreen/OP" + std::to_string(i) + "_" + kind + ".png", G_.ROOT_DIR);
    if (img && img->width > 0) {
      img->height = 350 * img->height / img->width;
      img->width = 350;
    }
    return img;
  }

  void Create_4_Buttons() {
    Remove_Buttons();
    for (int i = 1; i <= kButtons; ++i) {
      Button& b = buttons_[i - 1];
      b.group = engine::newGroup(view.get());
      b.group->x = G_._CX + (i % 2 == 1 ? -200 : 200);
      b.group->y = G_._CY + (i <= 2 ? -200 : 200);
      b.group->tag = engine::Tag(i);
      b.unselected = look(*b.group, i, "N");
      b.selected = look(*b.group, i, "ON");
      b.off = look(*b.group, i, "OFF");
      b.group->touchListener = handler();
    }
  }

  void Remove_Buttons() {
    pressed_ = 0;
    for (Button& b : buttons_) {
      if (b.group) b.group->removeSelf();
      b = Button{};
    }
  }

  static void setVisible(const std::shared_ptr<Image>& img, bool on) {
    if (img) img->isVisible = on;
  }

  // ------------------------------------------------------------- touches

  bool onTouch(TouchEvent& e) {
    if (!e.target) return false;
    if (e.target->tag == engine::Tag("back")) return backTouch_(e);
    const int i = static_cast<int>(e.target->tag.number());
    if (i < 1 || i > kButtons || buttons_[i - 1].group.get() != e.target.get()) return false;
    switch (e.phase) {
      case TouchPhase::Began:
        // One answer per showing, one finger at a time.
        if (answered_ || pressed_) return true;
        pressed_ = i;
        pressedTouch_ = e.id;
        G_.svc.display->setFocus(e.target.get());
        G_.gameManager->pause();
        setVisible(buttons_[i - 1].off, false);
        return true;
      case TouchPhase::Ended:
        if (pressed_ != i || pressedTouch_ != e.id) return true;
        G_.svc.display->setFocus(nullptr);
        release(i);
        return true;
      case TouchPhase::Cancelled:
        if (pressed_ != i || pressedTouch_ != e.id) return true;
        G_.svc.display->setFocus(nullptr);
        pressed_ = 0;
        setVisible(buttons_[i - 1].off, true);
        G_.gameManager->unpause();
        return true;
      case TouchPhase::Moved: return true;
    }
    return true;
  }

  // The release of the pressed answer i.
  void release(int i) {
    pressed_ = 0;
    G_.SOUNDS->PlaySound("Click");
    // The resume belongs to the game: it runs even when this screen has
    // been left by then, unless the game was quit meanwhile.
    G_.svc.loop->cancel(resumeTimer_);
    resumeTimer_ = G_.svc.loop->after(kResumeAfterMs, [&G = G_] {
      if (G.gameManager) G.gameManager->unpause();
    });
    for (int k = 1; k <= kButtons; ++k) {
      if (k == i) continue;
      setVisible(buttons_[k - 1].off, false);
      setVisible(buttons_[k - 1].selected, false);
    }
    answered_ = true;
    Calculate_Selected_Answer(i);
  }

  // ------------------------------------------------------------- answers

  void Calculate_Selected_Answer(int i) {
    const game::EventPtr e = event_;
    G_.eventsManager->setEventUserSelection(e->id, i);
    auto& game = *G_.gameManager;
    if (e->rightAnswer && *e->rightAnswer == i) {
      double points = Calculate_Score(G_.svc.loop->nowMs() - questionStartTime_, e->score.value_or(0));
      G_.userMainScore = decimal(scoreNumber(G_.userMainScore) + points);
      game.setNumCorrectAnswers(game.getNumCorrectAnswers() + 1);
      if (auto bonus = game.getSyncBonus()) {
        // The mini-game added its bonus to the running score when it was
        // won; the server gets it with this answer.
        points += *bonus;
        game.setSyncBonus(std::nullopt);
      }
      if (registered()) SEND_SCORE_TO_SERVER(*e, i, points);
    } else if (auto bonus = game.getSyncBonus(); bonus && registered()) {
      SEND_SCORE_TO_SERVER(*e, i, *bonus);
      game.setSyncBonus(std::nullopt);
    }
    Go_To_WaitForResultScreen();
  }

  bool registered() const { return G_.USER && !G_.USER->isGuest; }

  void SEND_SCORE_TO_SERVER(const game::EventRecord& e, int i, double points) {
    auto json = std::dynamic_pointer_cast<game::JsonManagerApi>(
        G_.deploy->runScript(G_.ROOT_PATH + "modules/jsonManager" + SCRIPT_EXT, G_.ROOT_DIR));
    if (!json) {
      engine::log("ERROR: modules/jsonManager gave no game-server client; the answer is not sent");
      return;
    }
    std::string optionId;
    if (e.answersId)
      if (auto it = e.answersId->find(i); it != e.answersId->end()) optionId = it->second;
    auto gameId = G_.eventsManager->getGameID();
    json->updateUserScore(gameId ? game::HeaderValue(*gameId) : game::HeaderValue(), G_.USER->USER_INFO.fbID.value_or(""),
                          G_.svc.device->deviceId(), e.id ? game::HeaderValue(*e.id) : game::HeaderValue(),
                          optionId, static_cast<std::int64_t>(points));
  }

  // ------------------------------------------------------------- routes

  void Go_To_WaitForResultScreen() {
    engine::SceneOptions o;
    o.effect = "crossFade";
    o.time = 500;
    G_.SceneRouter->gotoScene("scenes/waitForResultsScreen", o);
  }

  void Go_Back_to_MainMenu() {
    // A resume still pending from an answer must not restart the game
    // that is being left.
    G_.svc.loop->cancel(resumeTimer_);
    resumeTimer_ = 0;
    game::Go_Back_to_MainMenu(G_);
  }

  // ------------------------------------------------------------- time bar

  void Create_and_Show_VISUAL_COUNTER(int secondsLeft) {
    auto& display = *G_.svc.display;
    timeBar_ = engine::newGroup(view.get());
    auto frame = display.newImage(nullptr, G_.ROOT_PATH + "pics/QuestionScreen/timer_empty.png", G_.ROOT_DIR);
    auto fill = display.newImage(timeBar_.get(), G_.ROOT_PATH + "pics/QuestionScreen/timer_full.png", G_.ROOT_DIR);
    if (!frame || !fill || frame->width <= 0) return;
    const double w = G_.SIZE(850);
    frame->height = w * frame->height / frame->width;
    frame->width = w;
    frame->x = G_._CX;
    frame->y = G_._CY - kTimeBarAboveCentre;
    const double left = frame->x - w / 2;
    const double h = frame->height;

    fill->width = 2 * w;
    fill->height = h / 2;
    fill->anchorX = 0;
    fill->x = left - w;
    fill->y = frame->y;
    timeBar_->insert(frame);  // over the fill

    auto mask = [&](double from, double to) {
      auto r = engine::newRect(timeBar_.get(), (from + to) / 2, frame->y, std::max(0.0, to - from), h / 2);
      r->fill = engine::Color{0, 0, 0, 1};
    };
    mask(G_._Actual_Left, frame->x - w / 2.1);
    mask(left + w, G_._Actual_Right);

    engine::TransitionParams slide;
    slide.x = left;
    slide.time = static_cast<std::int64_t>(std::max(0, secondsLeft)) * 1000;
    slideId_ = G_.svc.transitions->to(fill, slide);
  }

  void Remove_Counter() {
    if (slideId_) G_.svc.transitions->cancel(slideId_);
    slideId_ = 0;
    if (timeBar_) timeBar_->removeSelf();
    timeBar_.reset();
  }

  Globals& G_;
  game::EventPtr event_;
  std::int64_t questionStartTime_ = 0;
  bool answered_ = false;
  std::array<Button, kButtons> buttons_;
  int pressed_ = 0;  // the answer whose press holds the tick
  int pressedTouch_ = 0;
  engine::TouchListener backTouch_;  // the back button's phases
  engine::TimerId resumeTimer_ = 0;
  std::shared_ptr<Group> timeBar_;
  engine::TransitionId slideId_ = 0;
  std::unique_ptr<game::ScoreBox> scoreBox_;
};

}  // namespace

SCRIPT_MAIN(G) { return std::make_shared<QuestionScreen>(G); }
