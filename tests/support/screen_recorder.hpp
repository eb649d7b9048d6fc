// Records what the screens are given, for tests: every routing to one (its
// will-show, with the parameters, the loop time and the device clock) and
// every UpdateCounter, in the order they came. The screens keep none of it;
// the recorder observes the scene manager and, from a screen's first showing
// on, the screen's counter.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/lifetime.hpp"
#include "engine/loop.hpp"
#include "engine/scene.hpp"
#include "game/globals.hpp"
#include "game/modules/SceneRouter.hpp"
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

  // G: names the screens that are not stand-ins by the router's screen
  // paths (without it only stand-ins are recorded).
  ScreenRecorder(engine::SceneManager& scenes, engine::Loop& loop, const Globals* G = nullptr)
      : scenes_(scenes), loop_(loop), G_(G) {
    scenes_.setWillShowObserver([this](engine::Scene& scene, const engine::SceneEvent& e) {
      std::string path;
      if (auto* stand = dynamic_cast<game::MinimalScreen*>(&scene))
        path = stand->path();
      else if (auto routed = routedPath(e.sceneName))
        path = *routed;
      else
        return;
      visits.push_back({path, loop_.nowMs(), loop_.deviceEpochSeconds(), e.params});
      auto* screen = dynamic_cast<game::CounterScreen*>(&scene);
      if (!screen || screen->counterObserver) return;
      // Screens outlive the recorder in some runs: the hook checks it is still here.
      engine::Guarded<ScreenRecorder> self(this, life_.token());
      screen->counterObserver = [self, path](int secondsLeft) {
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
  // The screen path of the scene being shown (as the current scene or the
  // overlay), by the router.
  std::optional<std::string> routedPath(const std::string& sceneName) const {
    if (!G_ || !G_->SceneRouter) return std::nullopt;
    for (const char* kind : {"current", "overlay"})
      if (scenes_.getSceneName(kind) == sceneName) return G_->SceneRouter->getSceneName(kind);
    return std::nullopt;
  }

  engine::SceneManager& scenes_;
  engine::Loop& loop_;
  const Globals* G_;
  engine::Lifetime life_;
};

}  // namespace testsupport
