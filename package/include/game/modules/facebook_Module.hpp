// The older social sign-in ("modules/facebook_Module"), kept beside the user
// session: it keeps the signed-in user in the legacy global USER_INFO and
// the file "USER_INFO.txt" of the documents folder, which the session
// migrates at start-up. Nothing in the app loads it.
//
// Each operation that talks to the social client installs facebookListener
// as the client's listener first. After every event the listener handles,
// the legacy record is written to "USER_INFO.txt".
#pragma once

#include <functional>

#include "engine/object.hpp"
#include "engine/social.hpp"

namespace game {

class FacebookModuleApi : public engine::Object {
 public:
  using Callback = std::function<void()>;
  // Logs in with "user_friends" and "email"; the listener then asks for
  // "me", the e-mail and "me/friends".
  virtual void loginAndDownload() = 0;
  virtual void logout() = 0;
  // Remembers the callback; it runs once the friends' pictures are counted.
  virtual void getFriendsAndDownloadPics(Callback callback) = 0;
  // Downloads the user's and every friend's large picture, present or not.
  virtual void downloadProfilePics() = 0;
  // Downloads the friends' pictures that are missing; a failed download
  // counts as done, so the callback always runs.
  virtual void checkIfFriendsPicsExistsAndDownload(Callback callback) = 0;
  // The user's picture when missing, up to 6 attempts 300 ms apart; after
  // the last failure the callback goes to GLOBAL_NO_INTERNET_SHOW_MESSAGE
  // (or runs at once when that is unset).
  virtual void checkIfProfilePicExistAndDownload(Callback callback) = 0;
  virtual void facebookListener(const engine::SocialEvent& event) = 0;
};

}  // namespace game
