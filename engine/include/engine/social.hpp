// The social sign-in client: initialise, log in with a list of permissions,
// graph requests by path with an optional method and parameters, log out.
// Every outcome is an event; nothing completes inside the call that started
// it, even a request refused at once.
//
// Events go to one listener slot, the one installed last (setListener), so a
// late reply of an earlier operation reaches whoever installed a listener
// after it. Under the slot, every operation may take its own callback
// instead: an operation given a callback reports to that callback only, so a
// reply can never be handed to the wrong request.
//
// On the desktop a login is an authorisation-code grant with PKCE through the
// system browser and a one-shot loopback redirect listener on 127.0.0.1 (the
// usual way for native apps). The app holds no client secret. The access
// token lives only in a private file (mode 0600) of the documents folder, is
// never logged and goes to the graph in an "Authorization: Bearer" header; a
// session stored by an earlier run is picked up when the client is made.
//
// Settings:
//   social.clientId             the app's client id at the identity provider
//   social.authorizeUrl         the provider's authorisation page
//   social.tokenUrl             the provider's token endpoint
//   social.graphBase            the graph's base address, ending in "/"
//   social.browserCommand       the program that opens a page, as an argument
//                               list (the address is appended); ["xdg-open"]
//   social.loginTimeoutSeconds  a login not finished by then ends as
//                               cancelled (300)
//
// Layer: services on top of the loop, the HTTP client and the storage.
// Knows nothing of display, scenes or the game.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

class Http;
class Loop;
class Settings;
class Storage;

using SocialRequestId = std::uint64_t;

struct SocialEvent {
  enum class Type { Init, Login, Logout, Request };
  // Init: Done or Failed. Login: Done, Cancelled or Failed. Logout: Done.
  // Request: Done when the graph replied with success, Failed otherwise.
  enum class Phase { Done, Cancelled, Failed };
  Type type = Type::Init;
  Phase phase = Phase::Done;
  bool isError = false;       // phase is not Done
  std::string errorMessage;   // why, when isError
  // Request only: which request, its path, the reply text (also of an error
  // reply, when the graph sent one) and the HTTP status (0 when none came).
  SocialRequestId requestId = 0;
  std::string path;
  std::string response;
  int status = 0;
};

using SocialListener = std::function<void(const SocialEvent&)>;
using SocialParams = std::vector<std::pair<std::string, std::string>>;

struct SocialOptions {
  std::string clientId;
  std::string authorizeUrl;
  std::string tokenUrl;
  std::string graphBase;
  std::vector<std::string> browserCommand{"xdg-open"};
  std::int64_t loginTimeoutMs = 300'000;
  // Reads the settings listed above.
  static SocialOptions fromSettings(const Settings& settings);
};

class Social {
 public:
  virtual ~Social() = default;

  // The listener slot: every event of an operation started without its own
  // callback goes to the listener installed at the time it is delivered.
  virtual void setListener(SocialListener listener) = 0;

  virtual void init(SocialListener callback = {}) = 0;
  // A login started while another is open ends the earlier one as cancelled.
  virtual void login(std::vector<std::string> permissions, SocialListener callback = {}) = 0;
  // method "GET" (default), "POST" or "DELETE"; parameters go in the query
  // (the body for POST). Without a session the request fails.
  virtual SocialRequestId request(std::string path, std::string method = "GET", SocialParams params = {},
                                  SocialListener callback = {}) = 0;
  // Forgets the session and removes its file; ends an open login as cancelled.
  virtual void logout(SocialListener callback = {}) = 0;

  virtual bool isLoggedIn() const = 0;
};

// The desktop client. The loop, the HTTP client and the storage must outlive
// it; requests still in flight when it goes are dropped without an event.
std::unique_ptr<Social> makeDesktopSocial(Loop& loop, Http& http, const Storage& storage, SocialOptions options);

// The session file in the documents folder.
inline constexpr std::string_view kSocialSessionFile = "social_session.json";

// An address fit for a log line: the values of credential-like query
// parameters (access_token, code, code_verifier, state, ...) are hidden.
std::string redactUrl(std::string_view url);

}  // namespace engine
