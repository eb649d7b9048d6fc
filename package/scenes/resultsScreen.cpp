// The screen "scenes/resultsScreen", for now a stand-in that logs and records
// what the game gives it.
#include "game/script.hpp"
#include "minimal/entry.hpp"

SCRIPT_MAIN(G) { return game::makeMinimalScreen(G, "scenes/resultsScreen"); }
