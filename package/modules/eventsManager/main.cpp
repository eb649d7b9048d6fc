// The programme module's entry point: one fresh instance per run, reading
// the documents folder's programme file and gameManager's clock offset.
#include "EventsManager.hpp"
#include "engine/loop.hpp"
#include "game/events.hpp"
#include "game/globals.hpp"
#include "game/script.hpp"

SCRIPT_MAIN(G) {
  game::ProgrammeSource source{G.svc.storage, engine::BaseDir::Documents, G.EVENTS_FILE_NAME};
  Globals* g = &G;
  return std::make_shared<game::EventsManager>(std::move(source),
                                               game::gameClock(*G.svc.loop, [g] { return g->gameManager.get(); }));
}
