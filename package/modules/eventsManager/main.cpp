// The programme module's entry point: one fresh instance per run, reading
// the documents folder's programme file and gameManager's clock offset.
#include "EventsManager.hpp"
#include "game/globals.hpp"
#include "game/modules/gameManager.hpp"
#include "game/script.hpp"

namespace {

// gameManager's least times left, used only while no gameManager is loaded.
double defaultMinDuration(const Globals& G, int eventType) {
  return eventType == G.EVENT_TYPE_QUESTION || eventType == G.EVENT_TYPE_SURVEY ? 7 : 1;
}

}  // namespace

SCRIPT_MAIN(G) {
  game::ProgrammeSource source{G.svc.storage, engine::BaseDir::Documents, G.EVENTS_FILE_NAME};
  Globals* g = &G;
  game::ProgrammeClock clock{
      [g] { return g->svc.loop->deviceEpochSeconds(); },
      [g] { return g->gameManager ? g->gameManager->getServerDelay() : 0.0; },
      [g](int type) {
        return g->gameManager ? g->gameManager->getEventMinDuration(type) : defaultMinDuration(*g, type);
      },
  };
  return std::make_shared<game::EventsManager>(std::move(source), std::move(clock));
}
