// Analytics events go to the app's analytics client; without one (a test
// host that made none) they are dropped.
#include "common/Analytics.hpp"

#include "engine/analytics.hpp"

namespace game {

void logAnalyticsEvent(Globals& G, const std::string& name, const nlohmann::json& params) {
  if (G.svc.analytics) G.svc.analytics->logEvent(name, params);
}

}  // namespace game
