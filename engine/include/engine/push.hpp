// The push client, standing in for the phone's push SDK: initialised with
// the region's push application id, the sender project number and a
// handler of notifications; tags sent to the service; the device's ids
// reported to one handler once the client has them. On this machine no push
// service is reached: the player id is derived from the device id (stable
// across starts), the push token is empty, tags are kept for whoever reads
// them, and a notification arrives only when `deliver` is called (tests, a
// local stand-in). Every report comes from the loop, never inside a call.
//
// Layer: core.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/lifetime.hpp"
#include "engine/object.hpp"

namespace engine {

class Loop;

class Push : public Object {
 public:
  // message, additional data (null when none came), whether the app was in use.
  using NotificationHandler = std::function<void(const std::string&, const nlohmann::json&, bool)>;
  // player id, push token.
  using IdsHandler = std::function<void(const std::string&, const std::string&)>;

  // deviceId is asked only once the ids are reported.
  Push(Loop& loop, std::function<std::string()> deviceId);
  Push(const Push&) = delete;
  Push& operator=(const Push&) = delete;

  void init(std::string appId, std::string senderId, NotificationHandler onNotification);
  bool initialised() const { return initialised_; }
  // The client's members by name, as the module start logs them.
  std::vector<std::pair<std::string, std::string>> members() const;

  void sendTag(const std::string& key, const std::string& value);
  const std::map<std::string, std::string>& tags() const { return tags_; }

  // The handler is told the ids once the client is initialised (at once,
  // through the loop, when it already is).
  void idsAvailable(IdsHandler handler);

  // A notification as the service would hand it over.
  void deliver(const std::string& message, const nlohmann::json& additionalData, bool isActive);

 private:
  void reportIds();

  Loop& loop_;
  std::function<std::string()> deviceId_;
  std::string appId_, senderId_;
  bool initialised_ = false;
  NotificationHandler onNotification_;
  IdsHandler onIds_;
  std::map<std::string, std::string> tags_;
  Lifetime life_;
};

}  // namespace engine
