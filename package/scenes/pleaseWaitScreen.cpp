// The screen "scenes/pleaseWaitScreen", shown while the game waits for an
// event that is neither a question nor a poll: two flamingos walk to and
// fro under the title, crossing in the middle, while the screen is shown.
#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <memory>
#include <vector>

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

// One step of a walk: where the walker goes (an offset from the centre, or
// none) and the horizontal scale it turns to (or none), and how long it takes.
struct WalkStep {
  std::optional<double> dx;
  std::optional<double> xScale;
  std::int64_t ms;
};

// The walk of the picture that starts right of the centre; the other one
// walks its mirror image. A cycle lasts 5000 ms.
constexpr double kWalkReach = 200;
const std::array<WalkStep, 4> kWalk = {{
    {-kWalkReach, std::nullopt, 2000},  // walks to the left
    {std::nullopt, -1.0, 500},          // mirrors
    {kWalkReach, std::nullopt, 2000},   // walks back
    {std::nullopt, 1.0, 500},           // turns back
}};

class PleaseWaitScreen final : public engine::Scene {
 public:
  explicit PleaseWaitScreen(Globals& G)
      : G_(G), display_(*G.svc.display), transitions_(*G.svc.transitions), loop_(*G.svc.loop) {}
  ~PleaseWaitScreen() override { Cancel_Transition_Timer_and_Reset_PLEASE_WAIT(); }

  void create(engine::SceneEvent&) override {
    game::Add_Game_Screen_Furniture(G_, *view, game::GameScreenTop::LogoAndBack);
    if (auto title = picture("pics/PleaseWait/please_wait.png")) {
      title->x = G_._CX;
      title->y = G_._CY - 400;
    }
  }

  void show(engine::SceneEvent& e) override {
    if (e.phase == engine::Phase::Will) engine::log("SCREEN scenes/pleaseWaitScreen shown");
    if (e.phase == engine::Phase::Did) waitingAnimation();
  }

  void hide(engine::SceneEvent& e) override {
    if (e.phase == engine::Phase::Did) Cancel_Transition_Timer_and_Reset_PLEASE_WAIT();
  }

 private:
  std::shared_ptr<engine::Image> picture(const char* path) {
    return display_.newImage(view.get(), G_.ROOT_PATH + path, G_.ROOT_DIR);
  }

  // Places both walkers afresh and starts their walks.
  void waitingAnimation() {
    Cancel_Transition_Timer_and_Reset_PLEASE_WAIT();
    walk(picture("pics/PleaseWait/flamingoLeft.png"), 1);
    walk(picture("pics/PleaseWait/flamingoRight.png"), -1);
  }

  // side 1: starts right of the centre and walks the steps as written; -1:
  // starts left of it and walks their mirror image.
  void walk(std::shared_ptr<engine::Image> walker, double side) {
    if (!walker) return;
    walker->x = G_._CX + side * kWalkReach;
    walker->y = G_._CY + 400;
    walker->xScale = 1;
    walkers_.push_back(walker);
    step(walker, side, 0, loop_.nowMs());
  }

  // Step n, begun at startMs by the walk's clock. A step ends on the first
  // frame after its time, so the next one is shortened by that lateness:
  // the cycles keep their 5000 ms however long the walk goes on.
  void step(const std::shared_ptr<engine::Image>& walker, double side, std::size_t n, std::int64_t startMs) {
    const WalkStep& s = kWalk[n];
    const std::int64_t endMs = startMs + s.ms;
    engine::TransitionParams p;
    if (s.dx) p.x = G_._CX + side * *s.dx;
    p.xScale = s.xScale;
    p.time = std::max<std::int64_t>(1, endMs - loop_.nowMs());
    engine::Guarded<PleaseWaitScreen> self(this, life_.token());
    std::weak_ptr<engine::Image> weak = walker;
    p.onComplete = [self, weak, side, n, endMs](engine::DisplayObject&) {
      auto* screen = self.get();
      auto w = weak.lock();
      if (screen && w) screen->step(w, side, (n + 1) % kWalk.size(), endMs);
    };
    transitions_.to(walker, p);
  }

  // Every step of both walks ends with its walker.
  void Cancel_Transition_Timer_and_Reset_PLEASE_WAIT() {
    for (auto& w : walkers_) {
      transitions_.cancelTarget(w.get());
      w->removeSelf();
    }
    walkers_.clear();
  }

  Globals& G_;
  engine::Display& display_;
  engine::Transitions& transitions_;
  engine::Loop& loop_;
  std::vector<std::shared_ptr<engine::Image>> walkers_;
  engine::Lifetime life_;
};

}  // namespace

SCRIPT_MAIN(G) { return std::make_shared<PleaseWaitScreen>(G); }
