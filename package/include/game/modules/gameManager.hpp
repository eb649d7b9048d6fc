// The live game's operations (global handle `gameManager`). Only the clock
// operations that the programme module reads are declared here so far; the
// game module extends this interface with the rest.
#pragma once

#include "engine/object.hpp"

namespace game {

class GameManagerApi : public engine::Object {
 public:
  // Device seconds minus server seconds.
  virtual double getServerDelay() = 0;
  // The least time left (seconds) for an event of that type to be chosen.
  virtual double getEventMinDuration(int eventType) = 0;
};

}  // namespace game
