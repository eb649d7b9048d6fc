// The user session (global `USER`, "modules/USER_Handler"): who is playing,
// a guest or a user signed in through the social client and registered on
// the game server together with this device. The bootstrap loads it once and
// calls Init during the module start; every screen reads the user through
// the global.
//
// The user record is kept in memory (USER_INFO) and in the region's user
// file REGION + "_USER_INFO.txt" of the documents folder (one JSON object
// with the members below; `phone` only once set). Profile pictures are kept
// by id in the temporary folder as <id>.jpg.
//
// Every callback takes no arguments. Each sign-in, sign-out, update and
// friends reload ends once: exactly one of its two callbacks runs, once,
// whatever the social client and the game server report afterwards.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/object.hpp"
#include "game/globals.hpp"  // FriendInfo

namespace game {

// The user record `USER_INFO`. A guest's record has no members at all
// (every optional empty, no friends).
struct UserRecord {
  std::optional<std::string> fbID;       // the user's social id
  std::optional<std::string> full_name;
  std::optional<std::string> email;      // absent when the user declined it
  std::optional<std::string> phone;      // set only through the settings overlay
  std::vector<FriendInfo> friends;       // friends who use the app, in reply order
};

using UserCallback = std::function<void()>;

class UserHandlerApi : public engine::Object {
 public:
  // Public fields.
  UserRecord USER_INFO;
  bool isGuest = true;
  // The device's push id, sent with every registration; the bootstrap's
  // IdsAvailable stores it here. Empty counts as unset.
  std::string oneSignalID = "NoPush";
  // The social client has been initialised at least once on this install.
  bool didFacebookInitialized = false;

  // Migrates the older "USER_INFO.txt", reads the "Facebook_init.txt"
  // marker, starts registered (the region's user file holds a record with a
  // valid fbID) or as a guest, then runs the callback, before it returns.
  virtual void Init(UserCallback callback) = 0;
  // The whole sign-in: other regions' user files removed (with a sign-out
  // first when one existed), the client initialised once per install, the
  // login with "user_friends" and "email", the three graph requests, the
  // registration on the game server, the record stored, the pictures.
  virtual void LOGIN(UserCallback onSuccess, UserCallback onFailure) = 0;
  // Signs out and puts the user in the guest state (the region's user file
  // removed; the marker and the pictures stay).
  virtual void LOG_OUT(UserCallback onSuccess, UserCallback onFailure) = 0;
  // Re-registers an edited record; on success it becomes USER_INFO and the
  // user file is rewritten.
  virtual void UPDATE_USER_INFO(const UserRecord& record, UserCallback onSuccess, UserCallback onFailure) = 0;
  // Reloads the friends list into USER_INFO (in memory only).
  virtual void Refresh_Friends(UserCallback onSuccess, UserCallback onFailure) = 0;

  // The steps of the sign-in, callable on their own.
  virtual void DOWNLOAD_PROFILE_PIC(UserCallback callback) = 0;
  virtual void DOWNLOAD_FRIENDS_PICS(UserCallback callback) = 0;
  // Without a record it registers USER_INFO.
  virtual void CALL_SERVER_TO_ADD_USER(const std::optional<UserRecord>& record, UserCallback onSuccess,
                                       UserCallback onFailure) = 0;
  virtual void SET_USER(UserCallback callback) = 0;
  virtual void FACEBOOK_LOGIN(UserCallback onSuccess, UserCallback onFailure) = 0;
  virtual void SET_listener_and_RUN_Request(UserCallback onSuccess, UserCallback onFailure) = 0;
  // Logs "ERROR: LOGIN FAILED!!", then runs the callback when one is given.
  virtual void LOGIN_ERROR(UserCallback callback) = 0;
  virtual void START_USER_as_NOT_Guest(UserCallback callback) = 0;
  virtual void START_USER_as_Guest(UserCallback callback) = 0;
};

}  // namespace game
