// The main menu, for now a placeholder that says it is shown.
#include "engine/log.hpp"
#include "engine/scene.hpp"
#include "game/globals.hpp"
#include "game/script.hpp"

namespace {
class MainMenu final : public engine::Scene {
 public:
  void show(engine::SceneEvent& e) override {
    if (e.phase == engine::Phase::Did) engine::log("MAIN MENU shown");
  }
};
}  // namespace

SCRIPT_MAIN(G) { return std::make_shared<MainMenu>(); }
