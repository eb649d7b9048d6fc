// The screen "scenes/gameEndScreen", which closes a show: the final score,
// a grade by the share of right answers, the game's end reported to the
// analytics service, the running score set back to 0 and, after 10 s, the
// next game started (which normally lands on the closed-doors screen).
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "common/Analytics.hpp"
#include "common/BackButton.hpp"
#include "common/ScoreBox.hpp"
#include "engine/device.hpp"
#include "engine/display.hpp"
#include "engine/log.hpp"
#include "engine/loop.hpp"
#include "engine/scene.hpp"
#include "engine/ui.hpp"
#include "game/globals.hpp"
#include "game/modules/Appodeal.hpp"
#include "game/modules/Sounds.hpp"
#include "game/modules/eventsManager.hpp"
#include "game/modules/gameManager.hpp"
#include "game/script.hpp"

namespace {

constexpr int kRestartSeconds = 10;
constexpr double kTierScale = 1.5;

class GameEndScreen final : public engine::Scene {
 public:
  explicit GameEndScreen(Globals& G)
      : G_(G), display_(*G.svc.display), loop_(*G.svc.loop), ui_(*G.svc.ui), device_(G.svc.device) {}
  ~GameEndScreen() override {
    cancelRestart();
    removeThisVisit();
  }

  void create(engine::SceneEvent&) override {
    game::Add_Game_Screen_Furniture(G_, *view, game::GameScreenTop::BackOnly);
  }

  void show(engine::SceneEvent& e) override {
    if (e.phase == engine::Phase::Will) engine::log("SCREEN scenes/gameEndScreen shown");
    if (e.phase != engine::Phase::Did) return;
    G_.SOUNDS->PlaySound("Game Over");
    const double finalScore = Create_USER_SCORE_Group();
    Calculate_Screen_To_Show(finalScore);
    RESTART_GAME_IN(kRestartSeconds);
  }

  void hide(engine::SceneEvent& e) override {
    if (e.phase != engine::Phase::Will) return;
    cancelRestart();
    removeThisVisit();
  }

 private:
  // The score box with the final score; then the running score is 0. Gives
  // the final score.
  double Create_USER_SCORE_Group() {
    if (scoreBox_) scoreBox_->remove();
    scoreBox_ = std::make_unique<game::ScoreBox>(G_, *view, game::ScoreBoxLook::Summary);
    const double finalScore = scoreNumber(G_.userMainScore);
    G_.userMainScore = 0.0;
    return finalScore;
  }

  void Calculate_Screen_To_Show(double finalScore) {
    const int questions = G_.eventsManager->getNumOfQuestions();
    const int right = G_.gameManager->getNumCorrectAnswers();
    // Unset without questions: no share to speak of, and the lowest grade.
    std::optional<double> percent;
    if (questions > 0) percent = right * 100.0 / questions;
    game::logAnalyticsEvent(G_, "VORELLO GAME> Finished Game",
                            {{"Score", finalScore}, {"Correct Precent %", percent.value_or(0)}});
    if (tierGroup_) tierGroup_->removeSelf();
    tierGroup_ = engine::newGroup(view.get());
    if (percent && *percent > 89)
      Create_and_Show_VORELLO();
    else if (percent && *percent > 69)
      Create_and_Show_JUNIOR();
    else
      Create_and_Show_LOW();
  }

  void Create_and_Show_VORELLO() { showTier("pics/GameEndScreen/vorello-scorers.png"); }
  void Create_and_Show_JUNIOR() { showTier("pics/GameEndScreen/junior-scorers.png"); }
  void Create_and_Show_LOW() { showTier("pics/GameEndScreen/low-scorers.png"); }

  // The header in the upper part of the screen, the tier's picture right
  // below it.
  void showTier(const char* tierPicture) {
    double below = G_._CY - 560;
    if (auto header = picture("pics/GameEndScreen/GAMEOVER.png")) {
      header->y = G_._CY - 420;
      below = header->y + header->height * kTierScale / 2;
    }
    if (auto tier = picture(tierPicture)) {
      tier->anchorY = 0;
      tier->y = below + 20;
    }
  }

  std::shared_ptr<engine::Image> picture(const char* path) {
    auto img = display_.newImage(tierGroup_.get(), G_.ROOT_PATH + path, G_.ROOT_DIR);
    if (!img) return nullptr;
    img->xScale = img->yScale = kTierScale;
    img->x = G_._CX;
    return img;
  }

  void RESTART_GAME_IN(int seconds) {
    cancelRestart();
    if (G_.IS_DEBUG) {
      ui_.showAlert("DEBUG", "No timer to Main Menu.", {"OK"});
      return;
    }
    RESTART_TIMER = loop_.after(seconds * 1000, [this] {
      RESTART_TIMER = 0;
      afterInterstitial([this] { START_Game(); });
    });
  }

  // With advertising on, an interstitial comes first and then runs next as
  // its after-ad step; with advertising off, next runs at once.
  void afterInterstitial(const std::function<void()>& next) {
    if (game::advertisingOn(G_))
      G_.APPODEAL->show(engine::kAdInterstitial, {}, next);
    else
      next();
  }

  void START_Game() {
    if (device_) device_->setIdleTimer(false);
    G_.gameManager->init();
  }

  void cancelRestart() {
    if (RESTART_TIMER) loop_.cancel(RESTART_TIMER);
    RESTART_TIMER = 0;
  }

  void removeThisVisit() {
    if (scoreBox_) scoreBox_->remove();
    scoreBox_.reset();
    if (tierGroup_) tierGroup_->removeSelf();
    tierGroup_.reset();
  }

  Globals& G_;
  engine::Display& display_;
  engine::Loop& loop_;
  engine::NativeUi& ui_;
  engine::Device* device_;
  std::unique_ptr<game::ScoreBox> scoreBox_;
  std::shared_ptr<engine::Group> tierGroup_;
  engine::TimerId RESTART_TIMER = 0;
};

}  // namespace

SCRIPT_MAIN(G) { return std::make_shared<GameEndScreen>(G); }
