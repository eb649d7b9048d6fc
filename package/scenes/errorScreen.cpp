// The screen "scenes/errorScreen": the game cannot go on. A full-screen
// error picture and the black back button to the main menu; the same for
// every error (errorCode and state are accepted and not read).
#include <memory>

#include "common/BackButton.hpp"
#include "engine/display.hpp"
#include "engine/log.hpp"
#include "engine/scene.hpp"
#include "game/globals.hpp"
#include "game/modules/Visual_Helper.hpp"
#include "game/script.hpp"

namespace {

class ErrorScreen final : public engine::Scene {
 public:
  explicit ErrorScreen(Globals& G) : G_(G), display_(*G.svc.display) {}

  void create(engine::SceneEvent&) override {
    Globals& G = G_;
    G.VISUAL_HELPER->Add_ERROR_BG(*view);
    G.VISUAL_HELPER->Add_BACK_BTN_Black(*view, game::backButtonHandler(display_, [&G] { game::Go_Back_to_MainMenu(G); }));
  }

  void show(engine::SceneEvent& e) override {
    if (e.phase == engine::Phase::Will) engine::log("SCREEN scenes/errorScreen shown");
  }

 private:
  Globals& G_;
  engine::Display& display_;
};

}  // namespace

SCRIPT_MAIN(G) { return std::make_shared<ErrorScreen>(G); }
