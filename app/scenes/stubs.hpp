// The thirty identical stub scenes "scenes.scene1" ... "scenes.scene30".
// When the scene manager loads one, it runs the screen script that the scene
// router's NEXT_SCENE_NAME names and hands back the scene object it returns.
#pragma once

#include "game/globals.hpp"
#include "game/stubs.hpp"

namespace app {

void registerStubScenes(engine::SceneManager& scenes, Globals& G);

}  // namespace app
