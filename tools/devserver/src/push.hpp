// The local push service's REST API: POST /api/v1/notifications, as the
// app's client posts a notification. The REST key and the app id come from
// the caller (the binary reads them from a settings file); a request is
// taken only with "Authorization: Basic <key>" and the known app id. The
// key is compared in constant time and never logged or kept.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "devserver/devserver.hpp"

namespace httplib {
class Server;
}

namespace devserver {

class Push {
 public:
  void configure(PushOptions options);
  void install(httplib::Server& http);
  std::vector<PushNotification> notifications() const;

 private:
  mutable std::mutex mutex_;
  PushOptions options_;
  std::vector<PushNotification> log_;
  int next_ = 1;
};

}  // namespace devserver
