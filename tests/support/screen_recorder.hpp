// Records what the screens are given, for tests: every routing to one (its
// will-show, with the parameters, the loop time and the device clock) and
// every UpdateCounter, in the order they came. The screens keep none of it;
// the recorder observes the scene manager and, from a screen's first showing
// on, the screen's counter. A stand-in screen names its own path; the path
// of any other screen comes from `pathOf` (the router's name for it), and a
// screen it gives no path is not recorded.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/lifetime.hpp"
#include "engine/loop.hpp"
#include "engine/scene.hpp"
#include "game/screens.hpp"
#include "minimal/MinimalScreen.hpp"

namespace testsupport {

class ScreenRecorder {
 public:
  struct Visit {
    std::string path;
    std::int64_t timeMs = 0;         // loop time when routed
    std::int64_t deviceSeconds = 0;  // device clock when routed
    engine::Params params;
  };
  struct Counter {
    std::string path;
    std::int64_t timeMs = 0;
    int secondsLeft = 0;
  };

  using PathOf = std::function<std::optional<std::string>(engine::Scene&)>;

  ScreenRecorder(engine::SceneManager& scenes, engine::Loop& loop, PathOf pathOf = {})
      : scenes_(scenes), loop_(loop), pathOf_(std::move(pathOf)) {
    scenes_.setWillShowObserver([this](engine::Scene& scene, const engine::SceneEvent& e) {
      std::optional<std::string> path;
      if (auto* stand = dynamic_cast<game::MinimalScreen*>(&scene))
        path = stand->path();
      else if (pathOf_)
        path = pathOf_(scene);
      if (!path) return;
      visits.push_back({*path, loop_.nowMs(), loop_.deviceEpochSeconds(), e.params});
      auto* screen = dynamic_cast<game::CounterScreen*>(&scene);
      if (!screen || screen->counterObserver) return;
      // Screens outlive the recorder in some runs: the hook checks it is still here.
      engine::Guarded<ScreenRecorder> self(this, life_.token());
      screen->counterObserver = [self, path = *path](int secondsLeft) {
        if (auto* r = self.get()) r->counters.push_back({path, r->loop_.nowMs(), secondsLeft});
      };
    });
  }
  ~ScreenRecorder() { scenes_.setWillShowObserver(nullptr); }
  ScreenRecorder(const ScreenRecorder&) = delete;
  ScreenRecorder& operator=(const ScreenRecorder&) = delete;

  std::vector<Visit> visitsOf(const std::string& path) const {
    std::vector<Visit> out;
    for (const auto& v : visits)
      if (v.path == path) out.push_back(v);
    return out;
  }
  std::vector<Counter> countersOf(const std::string& path) const {
    std::vector<Counter> out;
    for (const auto& c : counters)
      if (c.path == path) out.push_back(c);
    return out;
  }

  std::vector<Visit> visits;
  std::vector<Counter> counters;

 private:
  engine::SceneManager& scenes_;
  engine::Loop& loop_;
  PathOf pathOf_;
  engine::Lifetime life_;
};

}  // namespace testsupport
