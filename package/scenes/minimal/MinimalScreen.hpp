// A stand-in screen until the real one is built: it shows and logs its path,
// the event it was given and the seconds of UpdateCounter, and keeps a
// record of what the game gives it, so that routing can be followed on
// screen and in the log and checked by tests through SceneRouter->getScene(path).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/display.hpp"
#include "engine/scene.hpp"
#include "game/globals.hpp"
#include "game/screens.hpp"
#include "minimal/entry.hpp"

namespace game {

class MinimalScreen : public engine::Scene, public CounterScreen {
 public:
  struct Visit {
    std::int64_t timeMs = 0;        // loop time when routed
    std::int64_t deviceSeconds = 0;  // device clock when routed
    engine::Params params;
  };
  struct Counter {
    std::int64_t timeMs = 0;
    int secondsLeft = 0;
  };

  MinimalScreen(Globals& G, std::string path);
  void create(engine::SceneEvent& e) override;
  void show(engine::SceneEvent& e) override;
  void UpdateCounter(int secondsLeft) override;

  const std::string& path() const { return path_; }
  std::vector<Visit> visits;
  std::vector<Counter> counters;

 private:
  std::string describe(const engine::Params& params) const;

  Globals& G_;
  std::string path_;
  std::shared_ptr<engine::Text> detail_, counter_;
};

}  // namespace game
