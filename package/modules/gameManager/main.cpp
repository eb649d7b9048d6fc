// The live game module's entry point: one instance per run, with its own
// instance of the game-server client, run from the same place as itself.
#include <stdexcept>

#include "GameManager.hpp"
#include "game/deploy.hpp"
#include "game/script.hpp"

SCRIPT_MAIN(G) {
  const std::string path = G.ROOT_PATH + "modules/jsonManager" + SCRIPT_EXT;
  auto json = std::dynamic_pointer_cast<game::JsonManagerApi>(G.deploy->runScript(path, G.ROOT_DIR));
  if (!json) throw std::runtime_error(path + " returned no game-server client");
  return std::make_shared<game::GameManager>(G, std::move(json));
}
