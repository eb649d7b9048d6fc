// The screen "scenes/waitForResultsScreen", shown after an answer until the
// game moves on at the end of the question's slot: a star rocks to and fro
// above the screen's two lines while the screen is shown.
#include <algorithm>
#include <cstdint>
#include <memory>

#include "common/BackButton.hpp"
#include "engine/display.hpp"
#include "engine/lifetime.hpp"
#include "engine/log.hpp"
#include "engine/loop.hpp"
#include "engine/scene.hpp"
#include "engine/transition.hpp"
#include "game/globals.hpp"
#include "game/script.hpp"

namespace {

constexpr double kSwingDegrees = 30;
constexpr std::int64_t kSwingMs = 1000;

class WaitForResultsScreen final : public engine::Scene {
 public:
  explicit WaitForResultsScreen(Globals& G)
      : G_(G), display_(*G.svc.display), transitions_(*G.svc.transitions), loop_(*G.svc.loop) {}
  ~WaitForResultsScreen() override { Stop_Animation_And_Reset(); }

  void create(engine::SceneEvent&) override {
    game::Add_Game_Screen_Furniture(G_, *view, game::GameScreenTop::LogoAndBack);
    // From top to bottom, centred across.
    questionMark_ = picture("pics/WaitForResultsScreen/starFish.png", 1, G_._CY - 330);
    picture("pics/WaitForResultsScreen/waitingQuestionHeader.png", 1.5, G_._CY + 40);
    picture("pics/WaitForResultsScreen/uThinkRight.png", 1.5, G_._CY + 240);
  }

  void show(engine::SceneEvent& e) override {
    if (e.phase == engine::Phase::Will) engine::log("SCREEN scenes/waitForResultsScreen shown");
    if (e.phase == engine::Phase::Did) Animate_QuestionMark();
  }

  void hide(engine::SceneEvent& e) override {
    if (e.phase == engine::Phase::Did) Stop_Animation_And_Reset();
  }

 private:
  std::shared_ptr<engine::Image> picture(const char* path, double scale, double y) {
    auto img = display_.newImage(view.get(), G_.ROOT_PATH + path, G_.ROOT_DIR);
    if (!img) return nullptr;
    img->xScale = img->yScale = scale;
    img->x = G_._CX;
    img->y = y;
    return img;
  }

  // RockLeft to +30 degrees, RockRight to -30, and again, each in 1000 ms
  // from the present angle.
  void Animate_QuestionMark() {
    Stop_Animation_And_Reset();
    swing(kSwingDegrees, loop_.nowMs());
  }

  // A swing begun at startMs by the rocking's clock; it ends on the first
  // frame after its time, and the next swing is shortened by that lateness,
  // so the swings keep their beat.
  void swing(double toDegrees, std::int64_t startMs) {
    if (!questionMark_) return;
    const std::int64_t endMs = startMs + kSwingMs;
    engine::TransitionParams p;
    p.rotation = toDegrees;
    p.time = std::max<std::int64_t>(1, endMs - loop_.nowMs());
    p.transition = engine::easing::outInExpo;
    engine::Guarded<WaitForResultsScreen> self(this, life_.token());
    p.onComplete = [self, toDegrees, endMs](engine::DisplayObject&) {
      if (auto* s = self.get()) s->swing(-toDegrees, endMs);
    };
    swing_ = transitions_.to(questionMark_, p);
  }

  void Stop_Animation_And_Reset() {
    if (swing_) transitions_.cancel(swing_);
    swing_ = 0;
    if (questionMark_) questionMark_->rotation = 0;
  }

  Globals& G_;
  engine::Display& display_;
  engine::Transitions& transitions_;
  engine::Loop& loop_;
  std::shared_ptr<engine::Image> questionMark_;
  engine::TransitionId swing_ = 0;
  engine::Lifetime life_;
};

}  // namespace

SCRIPT_MAIN(G) { return std::make_shared<WaitForResultsScreen>(G); }
