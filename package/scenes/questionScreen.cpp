// The screen "scenes/questionScreen", for now a stand-in that logs and records
// what the game gives it.
#include "game/script.hpp"
#include "minimal/MinimalScreen.hpp"

SCRIPT_MAIN(G) { return game::makeMinimalScreen(G, "scenes/questionScreen"); }
