// The local stack's identity provider and social graph, for desktop sign-in
// with an authorisation code and PKCE:
//   GET  /oauth/authorize   the approval page (or, in test mode, an at-once
//                           approval of the configured test user), which sends
//                           the browser back to the app's loopback address
//                           with a code and the app's state
//   POST /oauth/approve     the page's answer
//   POST /oauth/token       code + PKCE verifier for a bearer token; a code
//                           serves once
//   GET  /graph/me[?fields=...], /graph/me/friends, DELETE /graph/me/permissions
//                           with "Authorization: Bearer <token>"
//   GET  /graph/<id>/picture?type=small|normal|large   public, a generated PNG
// Users and their friends are kept in a small SQLite table seeded from a
// JSON fixture, which also names the client id and the test user. Switches
// make the approval cancel or fail, decline the e-mail permission (the
// e-mail request is answered with `id` alone), or answer a graph request
// late (by path, so that replies can be made to arrive in any order).
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace httplib {
class Server;
}

namespace devserver {

struct SocialSwitches {
  enum class Outcome { Approve, Cancel, Fail };
  bool testMode = true;  // approve the test user at once, without a page
  Outcome outcome = Outcome::Approve;
  bool declineEmail = false;  // the e-mail permission is not granted
  bool numericIds = false;    // graph replies give ids as JSON numbers, not texts
  // Delay of a graph request, by "me", "me?fields=email", "me/friends", ...
  std::map<std::string, int> delayMs;
};

class SocialProvider {
 public:
  SocialProvider();
  ~SocialProvider();
  SocialProvider(const SocialProvider&) = delete;
  SocialProvider& operator=(const SocialProvider&) = delete;

  // {"clientId": ..., "testUser": id, "users": [{"id", "name", "email",
  //  "friends": [id, ...]}]}. False (with the reason) when it does not fit.
  bool setUsers(const nlohmann::json& fixture, std::string* error = nullptr);
  bool loadUsers(const std::string& path, std::string* error = nullptr);

  void setSwitches(SocialSwitches switches);
  SocialSwitches switches() const;

  // Every graph request's target (path and query) as received, oldest first.
  std::vector<std::string> graphRequests() const;

  // Adds the routes above to the server.
  void install(httplib::Server& server);

 private:
  struct Impl;
  std::shared_ptr<Impl> impl_;
};

}  // namespace devserver
