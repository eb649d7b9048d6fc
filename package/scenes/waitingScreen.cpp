// The screen "scenes/waitingScreen": the countdown before a question or a
// poll. A beating shape carries the seconds left; READY, SET and GO come in
// the last three seconds; the sync mini-game, loaded once with the screen,
// slides its panel over the countdown before selected questions. The game
// feeds the counter through UpdateCounter on every tick.
//
// The screen is built once and reused for every countdown: the heartbeat
// runs from the end of the show effect to the start of the hide, the READY,
// SET and GO pictures and the GO timer belong to one showing.
#include <array>
#include <memory>
#include <stdexcept>
#include <string>

#include "engine/device.hpp"
#include "engine/display.hpp"
#include "engine/lifetime.hpp"
#include "engine/log.hpp"
#include "engine/loop.hpp"
#include "engine/scene.hpp"
#include "engine/transition.hpp"
#include "game/deploy.hpp"
#include "game/globals.hpp"
#include "game/modules/SceneRouter.hpp"
#include "game/modules/SyncGame.hpp"
#include "game/modules/Visual_Helper.hpp"
#include "game/modules/gameManager.hpp"
#include "game/screens.hpp"
#include "game/script.hpp"

namespace {

constexpr const char* kCounterFont = "TradeGothicLTStd-BdCn20.otf";
constexpr const char* kPics = "pics/WaitingScreen/";

// "07" for 7, "42" for 42, "" from 99 on.
std::string TwoDigit(int n) {
  if (n < 10) return "0" + std::to_string(n);
  if (n < 99) return std::to_string(n);
  return "";
}

// "07", "59", "01:00", "12:34", "98:59"; "" from 99 minutes on.
std::string Time_Formatter(int s) {
  if (s < 60) return TwoDigit(s);
  const int m = s / 60, r = s % 60;
  return m < 99 ? TwoDigit(m) + ":" + TwoDigit(r) : "";
}

class WaitingScreen final : public engine::Scene, public game::CounterScreen {
 public:
  // The services are held here: the screen may outlive the globals' copy.
  // Its pending timers and heartbeat steps do nothing once it has gone; it
  // cancels nothing when destroyed, which may happen while the services
  // themselves are torn down.
  explicit WaitingScreen(Globals& G)
      : G_(G), loop_(*G.svc.loop), transitions_(*G.svc.transitions), display_(*G.svc.display),
        device_(G.svc.device) {
    const std::string path = G.ROOT_PATH + "modules/SyncGame" + SCRIPT_EXT;
    sync_ = std::dynamic_pointer_cast<game::SyncGameApi>(G.deploy->runScript(path, G.ROOT_DIR));
    if (!sync_) throw std::runtime_error(path + " returned no mini-game");
    G.RING = nullptr;
  }

  void create(engine::SceneEvent&) override {
    auto& group = *view;
    if (G_.VISUAL_HELPER) {
      G_.VISUAL_HELPER->Add_BG_VorelloGame(group);
      G_.VISUAL_HELPER->Add_Top_Small_LOGO_noBar(group, touchHandler());
      G_.VISUAL_HELPER->Add_Footer(group);
    }
    shape_ = display_.newImage(&group, G_.ROOT_PATH + kPics + "SHAPE_TIMER.png", G_.ROOT_DIR);
    if (shape_) {
      shape_->x = G_._CX;
      shape_->y = G_._CY;
    }
  }

  void show(engine::SceneEvent& e) override {
    if (e.phase == engine::Phase::Will) {
      sync_->Init(view.get());
    } else {
      heartbeat1();
    }
  }

  void hide(engine::SceneEvent& e) override {
    if (e.phase == engine::Phase::Will) {
      for (auto* o : {&G_.RING, &G_.Handle}) {
        if (*o) (*o)->removeSelf();
        *o = nullptr;
      }
      stopHeartbeat();
      return;
    }
    for (auto& pic : readySetGo_) {
      if (pic) pic->removeSelf();
      pic.reset();
    }
    loop_.cancel(goTimer_);
    goTimer_ = 0;
  }

  void UpdateCounter(int secondsLeft) override {
    noteCounter(secondsLeft);
    Update_Counter(secondsLeft);
    sync_->CHECK(secondsLeft, *view);
    if (secondsLeft < 4) READY_SET_GO_Handler(secondsLeft);
  }

 private:
  enum Pic { READY, SET, GO };

  void Update_Counter(int s) {
    if (!counter_) {
      engine::TextOptions o;
      o.font = kCounterFont;
      o.align = "center";
      o.x = shape_ ? shape_->x : G_._CX;
      o.y = (shape_ ? shape_->y : G_._CY) + (isIos() ? G_.SIZE(30) : 0);
      counter_ = engine::newText(view.get(), o);
      counter_->fill = engine::Color{0, 0, 0, 1};
    }
    counter_->text = Time_Formatter(s);
    counter_->fontSize = s < 60 ? 260 : 150;
  }

  void READY_SET_GO_Handler(int s) {
    if (s == 3 && !readySetGo_[READY]) addPicture(READY);
    if (s == 2 && !readySetGo_[SET]) addPicture(SET);
    if (s <= 1 && !goTimer_) {
      engine::Guarded<WaitingScreen> self(this, life_.token());
      goTimer_ = loop_.after(500, [self] {
        if (auto* screen = self.get()) screen->addPicture(GO);
      });
    }
  }

  void addPicture(Pic which) {
    static constexpr const char* kNames[] = {"READY", "SET", "GO"};
    auto pic = display_.newImage(view.get(), G_.ROOT_PATH + kPics + kNames[which] + ".jpg", G_.ROOT_DIR);
    if (!pic) return;
    pic->xScale = pic->yScale = 1.5;
    pic->x = G_._CX;
    const double shapeTop = shape_ ? shape_->y - shape_->height * shape_->yScale / 2 : G_._CY;
    pic->y = shapeTop - G_.SIZE(40) - pic->height * 1.5 / 2;
    readySetGo_[which] = pic;
  }

  // --- heartbeat: grow in 300 ms, fall back elastically in 400 ms, rest 300 ms ---
  void heartbeat1() {
    stopHeartbeat();
    if (!shape_) return;
    engine::Guarded<WaitingScreen> self(this, life_.token());
    engine::TransitionParams p;
    p.xScale = p.yScale = 1.0;
    p.time = 300;
    p.onComplete = [self](engine::DisplayObject&) {
      if (auto* screen = self.get()) screen->heartbeat2();
    };
    beat_ = transitions_.to(shape_, p);
  }
  void heartbeat2() {
    engine::Guarded<WaitingScreen> self(this, life_.token());
    engine::TransitionParams p;
    p.xScale = p.yScale = 0.8;
    p.time = 400;
    p.transition = engine::easing::outElastic;
    p.onComplete = [self](engine::DisplayObject&) {
      if (auto* screen = self.get()) screen->WaitASec();
    };
    beat_ = transitions_.to(shape_, p);
  }
  void WaitASec() {
    engine::Guarded<WaitingScreen> self(this, life_.token());
    pause_ = loop_.after(300, [self] {
      if (auto* screen = self.get()) screen->heartbeat1();
    });
  }
  void stopHeartbeat() {
    transitions_.cancel(beat_);
    loop_.cancel(pause_);
    beat_ = 0;
    pause_ = 0;
  }

  // --- touch: the back button ---
  engine::TouchListener touchHandler() {
    engine::Guarded<WaitingScreen> self(this, life_.token());
    return [self](engine::TouchEvent& e) {
      auto* screen = self.get();
      return screen && e.target ? screen->onTouch(e) : false;
    };
  }
  bool onTouch(engine::TouchEvent& e) {
    auto& target = *e.target;
    auto& display = display_;
    switch (e.phase) {
      case engine::TouchPhase::Began:
        display.setFocus(&target);
        target.xScale = target.yScale = 0.9;
        target.alpha = 0.5;
        break;
      case engine::TouchPhase::Ended:
        restoreLook(target);
        display.setFocus(nullptr);
        if (target.tag == engine::Tag("back")) Go_Back_to_MainMenu();
        break;
      case engine::TouchPhase::Cancelled:
        restoreLook(target);
        display.setFocus(nullptr);
        break;
      case engine::TouchPhase::Moved:
        break;
    }
    return true;
  }
  static void restoreLook(engine::DisplayObject& o) {
    o.xScale = o.yScale = 1;
    o.alpha = 1;
  }

  void Go_Back_to_MainMenu() {
    G_.appState = game::APP_STATE_MENU;
    if (G_.gameManager) G_.gameManager->quit();
    engine::SceneOptions o;
    o.effect = "slideRight";
    o.time = 400;
    G_.SceneRouter->gotoScene("scenes/newMainMenu", o);
  }

  bool isIos() const {
    if (!device_) return false;
    const std::string& name = device_->platformName();
    return name == "ios" || name == "iPhone OS";
  }

  Globals& G_;
  engine::Loop& loop_;
  engine::Transitions& transitions_;
  engine::Display& display_;
  const engine::Device* device_;
  std::shared_ptr<game::SyncGameApi> sync_;
  std::shared_ptr<engine::Image> shape_;
  std::shared_ptr<engine::Text> counter_;
  std::array<std::shared_ptr<engine::Image>, 3> readySetGo_;
  engine::TimerId goTimer_ = 0;
  engine::TransitionId beat_ = 0;
  engine::TimerId pause_ = 0;
  engine::Lifetime life_;
};

}  // namespace

SCRIPT_MAIN(G) { return std::make_shared<WaitingScreen>(G); }
