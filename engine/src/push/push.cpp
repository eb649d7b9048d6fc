// The push client stand-in: see engine/push.hpp.
#include "engine/push.hpp"

#include "engine/crypto.hpp"
#include "engine/loop.hpp"

namespace engine {

// Keeps the push settings, tags and handlers in memory, and calls the handlers from tasks posted
// to the loop. The ids are reported once both init() and idsAvailable() have run, in either order,
// since each checks for the other's part. A task looks its handler up when it runs, so one
// replaced in the meantime is not called.
Push::Push(Loop& loop, std::function<std::string()> deviceId) : loop_(loop), deviceId_(std::move(deviceId)) {}

void Push::init(std::string appId, std::string senderId, NotificationHandler onNotification) {
  appId_ = std::move(appId);
  senderId_ = std::move(senderId);
  onNotification_ = std::move(onNotification);
  initialised_ = true;
  if (onIds_) reportIds();
}

std::vector<std::pair<std::string, std::string>> Push::members() const {
  return {{"appId", appId_}, {"googleProjectNumber", senderId_}, {"initialised", initialised_ ? "true" : "false"}};
}

void Push::sendTag(const std::string& key, const std::string& value) { tags_[key] = value; }

void Push::idsAvailable(IdsHandler handler) {
  onIds_ = std::move(handler);
  if (initialised_) reportIds();
}

void Push::reportIds() {
  Guarded<Push> self(this, life_.token());
  loop_.post([self] {
    auto* me = self.get();
    if (!me || !me->onIds_) return;
    // A player id of the service's shape, the same for this device every time.
    const std::string h = sha256Hex("push player " + me->appId_ + " " + (me->deviceId_ ? me->deviceId_() : std::string()));
    // Cuts the first 32 hex digits into groups of 8, 4, 4, 4 and 12, so a hash beginning
    // 0123456789ab gives an id beginning 01234567-89ab.
    const std::string id = h.substr(0, 8) + "-" + h.substr(8, 4) + "-" + h.substr(12, 4) + "-" + h.substr(16, 4) +
                           "-" + h.substr(20, 12);
    me->onIds_(id, "");
  });
}

void Push::deliver(const std::string& message, const nlohmann::json& additionalData, bool isActive) {
  Guarded<Push> self(this, life_.token());
  loop_.post([self, message, additionalData, isActive] {
    auto* me = self.get();
    if (me && me->onNotification_) me->onNotification_(message, additionalData, isActive);
  });
}

}  // namespace engine
