// The sync mini-game's entry point: one fresh instance per run, wired to the
// globals: the programme's next event, gameManager's clock offset and
// pending bonus, the loop's device clock, the furniture's game background
// and a random source of its own.
#include <memory>
#include <random>
#include <stdexcept>

#include "SyncGame.hpp"
#include "game/modules/Visual_Helper.hpp"
#include "game/modules/eventsManager.hpp"
#include "game/modules/gameManager.hpp"
#include "game/script.hpp"

SCRIPT_MAIN(G) {
  Globals* g = &G;
  auto game = [g]() -> game::GameManagerApi& {
    if (!g->gameManager) throw std::logic_error("SyncGame: no gameManager is loaded");
    return *g->gameManager;
  };
  auto random = std::make_shared<std::mt19937>(std::random_device{}());
  engine::Loop* loop = G.svc.loop;
  return std::make_shared<game::SyncGame>(game::SyncGameDeps{
      .loop = *G.svc.loop,
      .transitions = *G.svc.transitions,
      .display = *G.svc.display,
      .audio = *G.svc.audio,
      .globals = G,
      .nextEvent = [g]() -> game::EventPtr { return g->eventsManager ? g->eventsManager->getNextEvent() : nullptr; },
      .setServerDelay = [game](double d) { game().setServerDelay(d); },
      .setSyncBonus = [game](std::optional<double> b) { game().setSyncBonus(b); },
      .deviceSeconds = [loop] { return loop->deviceEpochSeconds(); },
      .draw = [random](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(*random); },
      .addBackground =
          [g](engine::Group& group) {
            if (g->VISUAL_HELPER) g->VISUAL_HELPER->Add_BG_VorelloGame(group);
          },
  });
}
