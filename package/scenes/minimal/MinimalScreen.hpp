// A stand-in screen until the real one is built: it shows and logs its path,
// the event it was given and the seconds of UpdateCounter, so that routing
// can be followed on screen and in the log. It keeps only what it shows;
// tests record what it was given through the scene manager's will-show
// observer and the counter observer below.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/display.hpp"
#include "engine/scene.hpp"
#include "game/globals.hpp"
#include "game/screens.hpp"
#include "minimal/entry.hpp"

namespace game {

class MinimalScreen : public engine::Scene, public CounterScreen {
 public:
  MinimalScreen(Globals& G, std::string path);
  void create(engine::SceneEvent& e) override;
  void show(engine::SceneEvent& e) override;
  void UpdateCounter(int secondsLeft) override;

  const std::string& path() const { return path_; }

 private:
  std::string describe(const engine::Params& params) const;

  Globals& G_;
  std::string path_;
  std::shared_ptr<engine::Text> detail_, counter_;
};

}  // namespace game
