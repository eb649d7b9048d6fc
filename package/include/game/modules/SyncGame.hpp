// The sync mini-game ("modules/SyncGame"), hosted by the waiting screen:
// before selected questions it slides a panel of four symbols over the
// countdown; the player taps the one the broadcast shows, and a right tap
// realigns the game's clock with the broadcast and earns a bonus. The
// waiting screen loads its own instance when its script runs and keeps it.
#pragma once

#include "engine/display.hpp"
#include "engine/object.hpp"

namespace game {

class SyncGameApi : public engine::Object {
 public:
  // At each showing of the waiting screen: decides from the next event
  // whether the mini-game runs before it and which symbol is right. The
  // group is not used.
  virtual void Init(engine::Group* group) = 0;
  // On every tick of the countdown, with the whole seconds left and the
  // waiting screen's group, into which the panel is put.
  virtual void CHECK(int secondsLeft, engine::Group& group) = 0;
};

}  // namespace game
