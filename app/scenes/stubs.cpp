// The stub scenes.
#include "stubs.hpp"

#include <stdexcept>

#include "engine/scene.hpp"
#include "game/deploy.hpp"
#include "game/modules/SceneRouter.hpp"

namespace app {

namespace {
std::shared_ptr<engine::Scene> runScreen(Globals& G) {
  if (!G.SceneRouter || !G.SceneRouter->NEXT_SCENE_NAME)
    throw std::runtime_error("stub scene: no screen path to run");
  const std::string path = G.ROOT_PATH + *G.SceneRouter->NEXT_SCENE_NAME + SCRIPT_EXT;
  auto result = G.deploy->runScript(path, G.ROOT_DIR);
  auto scene = std::dynamic_pointer_cast<engine::Scene>(result);
  if (!scene) throw std::runtime_error("stub scene: " + path + " returned no scene object");
  return scene;
}
}  // namespace

void registerStubScenes(engine::SceneManager& scenes, Globals& G) {
  for (int i = 1; i <= game::STUB_SCENE_COUNT; ++i)
    scenes.registerScene(game::stubEngineName(game::stubSceneName(i)), [&G] { return runScreen(G); });
}

}  // namespace app
