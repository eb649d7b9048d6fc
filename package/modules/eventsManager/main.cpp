// The programme module's entry point: one fresh instance per run, reading
// the documents folder's programme file and gameManager's clock offset.
#include "EventsManager.hpp"
#include "engine/loop.hpp"
#include "game/events.hpp"
#include "game/globals.hpp"
#include "game/modules/gameManager.hpp"
#include "game/script.hpp"

SCRIPT_MAIN(G) {
  game::ProgrammeSource source{G.svc.storage, engine::BaseDir::Documents, G.EVENTS_FILE_NAME};
  Globals* g = &G;
  game::ProgrammeClock clock{
      [g] { return g->svc.loop->deviceEpochSeconds(); },
      [g] { return g->gameManager ? g->gameManager->getServerDelay() : 0.0; },
      [g](int type) {
        // The game's own least times while no gameManager is loaded.
        return g->gameManager ? g->gameManager->getEventMinDuration(type) : game::eventMinDuration(type);
      },
  };
  return std::make_shared<game::EventsManager>(std::move(source), std::move(clock));
}
