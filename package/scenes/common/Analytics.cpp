// Analytics events. Until the app carries an analytics client the event is
// one log line: "ANALYTICS " + the name + its parameters as JSON.
#include "common/Analytics.hpp"

#include "engine/log.hpp"

namespace game {

void logAnalyticsEvent(Globals&, const std::string& name, const nlohmann::json& params) {
  engine::log("ANALYTICS " + name + " " + params.dump());
}

}  // namespace game
