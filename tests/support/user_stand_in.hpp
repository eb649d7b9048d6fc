// A session (USER) that does nothing: every operation is empty, the record
// and the guest flag are the public fields. Tests derive from it and
// override only the operations they watch.
#pragma once

#include <optional>

#include "game/modules/USER_Handler.hpp"

namespace testsupport {

class UserStandIn : public game::UserHandlerApi {
 public:
  void Init(game::UserCallback) override {}
  void LOGIN(game::UserCallback, game::UserCallback) override {}
  void LOG_OUT(game::UserCallback, game::UserCallback) override {}
  void UPDATE_USER_INFO(const game::UserRecord&, game::UserCallback, game::UserCallback) override {}
  void Refresh_Friends(game::UserCallback, game::UserCallback) override {}
  void DOWNLOAD_PROFILE_PIC(game::UserCallback) override {}
  void DOWNLOAD_FRIENDS_PICS(game::UserCallback) override {}
  void CALL_SERVER_TO_ADD_USER(const std::optional<game::UserRecord>&, game::UserCallback,
                               game::UserCallback) override {}
  void SET_USER(game::UserCallback) override {}
  void FACEBOOK_LOGIN(game::UserCallback, game::UserCallback) override {}
  void SET_listener_and_RUN_Request(game::UserCallback, game::UserCallback) override {}
  void LOGIN_ERROR(game::UserCallback) override {}
  void START_USER_as_NOT_Guest(game::UserCallback) override {}
  void START_USER_as_Guest(game::UserCallback) override {}
};

}  // namespace testsupport
