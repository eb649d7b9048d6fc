// Hooks that the game calls on screens. A screen's scene object implements
// the hook beside engine::Scene; the game finds it with dynamic_pointer_cast
// on SceneRouter->getScene(path).
#pragma once

#include <functional>

namespace game {

// The waiting and question screens: the game feeds them the whole seconds
// left on every tick while they are the current screen.
class CounterScreen {
 public:
  virtual ~CounterScreen() = default;
  virtual void UpdateCounter(int secondsLeft) = 0;

  // Told of every UpdateCounter (tests record the countdown here); one
  // observer at a time.
  std::function<void(int secondsLeft)> counterObserver;

 protected:
  // Each UpdateCounter starts with this.
  void noteCounter(int secondsLeft) {
    if (counterObserver) counterObserver(secondsLeft);
  }
};

}  // namespace game
