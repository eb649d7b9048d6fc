// The local stack with its identity provider's users: the fixture of
// tools/devserver/social/users.json.
#pragma once

#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "devserver/devserver.hpp"
#include "engine/settings.hpp"

namespace testsupport {

inline devserver::Options socialStackOptions() {
  devserver::Options o;
  o.socialUsersFile = SOURCE_DIR "/tools/devserver/social/users.json";
  return o;
}

#ifdef FAKEBROWSER
// The stack, running before a host is made (the host's social client reads
// its addresses from the settings), and the settings that point the client
// at it through the browser stand-in.
struct SocialStack {
  devserver::DevServer server{socialStackOptions()};
  SocialStack() {
    std::string error;
    if (!server.start(&error)) throw std::runtime_error(error);
  }
  engine::Settings settings(const std::string& graphPath = "/graph/") {
    engine::Settings s;
    s.set("social.clientId", "showgame-desktop");
    s.set("social.authorizeUrl", server.baseUrl() + "/oauth/authorize");
    s.set("social.tokenUrl", server.baseUrl() + "/oauth/token");
    s.set("social.graphBase", server.baseUrl() + graphPath);
    s.set("social.browserCommand", nlohmann::json::array({FAKEBROWSER}));
    s.set("social.loginTimeoutSeconds", 120);
    return s;
  }
};
#endif

}  // namespace testsupport
