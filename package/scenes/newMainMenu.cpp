// The main menu, for now a placeholder that shows its name.
#include "engine/display.hpp"
#include "engine/log.hpp"
#include "engine/scene.hpp"
#include "game/globals.hpp"
#include "game/script.hpp"

namespace {
class MainMenu final : public engine::Scene {
 public:
  void create(engine::SceneEvent&) override {
    auto bg = engine::newRect(view.get(), 540, 960, 1080 * 3, 1920 * 3);
    bg->fill = engine::Color::bytes(0x2A, 0x14, 0x3C);
    engine::TextOptions o;
    o.text = "MAIN MENU";
    o.x = 540;
    o.y = 960;
    o.fontSize = 96;
    o.align = "center";
    engine::newText(view.get(), o);
  }
  void show(engine::SceneEvent& e) override {
    if (e.phase == engine::Phase::Did) engine::log("MAIN MENU shown");
  }
};
}  // namespace

SCRIPT_MAIN(G) { return std::make_shared<MainMenu>(); }
