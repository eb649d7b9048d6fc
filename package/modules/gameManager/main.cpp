// The live game module's entry point: one instance per run, with its own
// instance of the game-server client, run from the same place as itself.
// Here the module is wired to the globals: the services, and the scene
// router and eventsManager as the globals hold them at each use.
#include <stdexcept>

#include "GameManager.hpp"
#include "game/deploy.hpp"
#include "game/modules/SceneRouter.hpp"
#include "game/modules/eventsManager.hpp"
#include "game/script.hpp"

SCRIPT_MAIN(G) {
  const std::string path = G.ROOT_PATH + "modules/jsonManager" + SCRIPT_EXT;
  auto json = std::dynamic_pointer_cast<game::JsonManagerApi>(G.deploy->runScript(path, G.ROOT_DIR));
  if (!json) throw std::runtime_error(path + " returned no game-server client");
  Globals* g = &G;
  return std::make_shared<game::GameManager>(game::GameManagerDeps{
      .loop = *G.svc.loop,
      .storage = *G.svc.storage,
      .http = *G.svc.http,
      .device = *G.svc.device,
      .transitions = *G.svc.transitions,
      .json = std::move(json),
      .router = [g]() -> game::SceneRouterApi& {
        if (!g->SceneRouter) throw std::logic_error("gameManager: no SceneRouter is loaded");
        return *g->SceneRouter;
      },
      .events = [g]() -> game::EventsManagerApi& {
        if (!g->eventsManager) throw std::logic_error("gameManager: no eventsManager is loaded");
        return *g->eventsManager;
      },
      .globals = G,
  });
}
