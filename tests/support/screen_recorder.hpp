// Records what the screens are given, for tests: every routing to one (its
// will-show, with the parameters, the loop time and the device clock) and
// every UpdateCounter of a stand-in screen, in the order they came. The
// screens keep none of it; the recorder observes the scene manager and, from
// a stand-in's first showing on, its counter. A stand-in names its own
// screen path; other screens are named by the router (pathOf), or not
// recorded without one.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/lifetime.hpp"
#include "engine/loop.hpp"
#include "engine/scene.hpp"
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

  ScreenRecorder(engine::SceneManager& scenes, engine::Loop& loop) : scenes_(scenes), loop_(loop) {
    scenes_.setWillShowObserver([this](engine::Scene& scene, const engine::SceneEvent& e) {
      auto* screen = dynamic_cast<game::MinimalScreen*>(&scene);
      if (!screen) {
        const bool overlay = scenes_.getSceneName("overlay") == scene.sceneName();
        if (auto path = pathOf ? pathOf(overlay ? "overlay" : "current") : std::nullopt)
          visits.push_back({*path, loop_.nowMs(), loop_.deviceEpochSeconds(), e.params});
        return;
      }
      visits.push_back({screen->path(), loop_.nowMs(), loop_.deviceEpochSeconds(), e.params});
      if (screen->counterObserver) return;
      // Screens outlive the recorder in some runs: the hook checks it is still here.
      engine::Guarded<ScreenRecorder> self(this, life_.token());
      screen->counterObserver = [self, path = screen->path()](int secondsLeft) {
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
  // The screen path of the current scene or the overlay ("current",
  // "overlay"), as the scene router's getSceneName gives it.
  std::function<std::optional<std::string>(const std::string& kind)> pathOf;

 private:
  engine::SceneManager& scenes_;
  engine::Loop& loop_;
  engine::Lifetime life_;
};

}  // namespace testsupport
