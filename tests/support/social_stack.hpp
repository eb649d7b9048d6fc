// The local stack with its identity provider's users: the fixture of
// tools/devserver/social/users.json.
#pragma once

#include "devserver/devserver.hpp"

namespace testsupport {

inline devserver::Options socialStackOptions() {
  devserver::Options o;
  o.socialUsersFile = SOURCE_DIR "/tools/devserver/social/users.json";
  return o;
}

}  // namespace testsupport
