// The screen "scenes/Pre_Ad_Overlay", the notice that the advertising wrapper
// shows as a modal overlay just before an interstitial: it dims whatever is
// up and shows the notice picture, and each time it has fully appeared it
// runs its `showCallback` parameter, which has the ad shown. The wrapper
// hides it (recycle only) when the interstitial closes or fails, so the
// objects built here are shown again on the next showing.
#include <any>
#include <functional>
#include <memory>
#include <string>

#include "engine/display.hpp"
#include "engine/log.hpp"
#include "engine/scene.hpp"
#include "game/globals.hpp"
#include "game/params.hpp"
#include "game/script.hpp"

namespace {

constexpr const char* kNotice = "pics/Globals/advertising-popup.png";

// A routing parameter's value for the log line.
std::string valueText(const std::any& v) {
  if (const auto* s = std::any_cast<std::string>(&v)) return *s;
  if (const auto* i = std::any_cast<int>(&v)) return std::to_string(*i);
  if (const auto* d = std::any_cast<double>(&v)) return numberText(*d);
  if (const auto* b = std::any_cast<bool>(&v)) return *b ? "true" : "false";
  if (std::any_cast<std::function<void()>>(&v)) return "function";
  return v.has_value() ? "(value)" : "nil";
}

class PreAdOverlay final : public engine::Scene {
 public:
  explicit PreAdOverlay(Globals& G) : G_(G) {}

  void create(engine::SceneEvent&) override {
    auto dim = engine::newRect(view.get(), (G_._Actual_Left + G_._Actual_Right) / 2,
                               (G_._Actual_Top + G_._Actual_Bottom) / 2, G_._Actual_W, G_._Actual_H);
    dim->fill = engine::Color{0, 0, 0, 1};
    dim->alpha = 0.5;
    if (G_.svc.display) {
      if (auto notice = G_.svc.display->newImage(view.get(), G_.ROOT_PATH + kNotice, G_.ROOT_DIR)) {
        notice->x = G_._CX;
        notice->y = G_._CY;
        notice->xScale = notice->yScale = 1.5;
      }
    }
  }

  void show(engine::SceneEvent& e) override {
    if (e.phase != engine::Phase::Did) return;
    engine::log("CALL CALLBACK FROM SCENE");
    for (const auto& [name, value] : e.params) engine::log("event.params." + name + " " + valueText(value));
    if (const auto* callback = game::params::showCallback.find(e.params); callback && *callback) (*callback)();
  }

 private:
  Globals& G_;
};

}  // namespace

SCRIPT_MAIN(G) { return std::make_shared<PreAdOverlay>(G); }
