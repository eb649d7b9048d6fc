// The screen "surveyResultScreen" (at the package root), for now a stand-in that logs
// and records the event it is given.
#include "game/script.hpp"
#include "minimal/entry.hpp"

SCRIPT_MAIN(G) { return game::makeMinimalScreen(G, "surveyResultScreen"); }
