// The one way the screens report to the analytics service: a named event
// with its parameters (numbers or texts, never NaN).
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "game/globals.hpp"

namespace game {

void logAnalyticsEvent(Globals& G, const std::string& name, const nlohmann::json& params = nlohmann::json::object());

}  // namespace game
