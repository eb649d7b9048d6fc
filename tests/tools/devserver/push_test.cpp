// The push service stand-in: only the right key and app id get a
// notification through, and the key is never kept.
#include <gtest/gtest.h>
#include <httplib.h>

#include <nlohmann/json.hpp>

#include "devserver/devserver.hpp"

namespace {

// Long and distinctive, so searching a reply or the log for it can't match by accident.
const std::string kKey = "PushKeyPushKeyPushKeyPushKeyPushKeyPushKeyPushKe";
const std::string kApp = "11111111-2222-3333-4444-555555555555";

devserver::Options options() {
  devserver::Options o;
  o.push.appId = kApp;
  o.push.restApiKey = engine::Secret(kKey);
  return o;
}

}  // namespace

TEST(PushStandIn, TakesOnlyTheRightKeyAndAppWithRecipientsAndEnglishText) {
  devserver::DevServer server(options());
  ASSERT_TRUE(server.start());
  httplib::Client client("127.0.0.1", server.port());
  // The one complete request. The refused cases each change a single thing, so the status can be
  // put down to that change.
  const nlohmann::json good = {{"app_id", kApp}, {"include_player_ids", {"p1", "p2"}}, {"contents", {{"en", "Hi"}}}};
  struct Case {
    std::string name, authorization;
    nlohmann::json body;
    int status;
  };
  // Works on a copy, leaving the good body untouched for the other cases.
  auto without = [&](const char* member) {
    nlohmann::json b = good;
    b.erase(member);
    return b;
  };
  auto with = [&](const char* member, nlohmann::json v) {
    nlohmann::json b = good;
    b[member] = std::move(v);
    return b;
  };
  // The order matters, since the log checks at the end go by index. The wrong key has the right
  // length, so a check of the length alone would not refuse it.
  const std::vector<Case> cases = {
      {"accepted", "Basic " + kKey, good, 200},
      {"no key", "", good, 401},
      {"wrong key", "Basic " + kKey.substr(1) + "x", good, 401},
      {"key in another scheme", "Bearer " + kKey, good, 401},
      {"other app", "Basic " + kKey, with("app_id", "other"), 400},
      {"no recipients", "Basic " + kKey, with("include_player_ids", nlohmann::json::array()), 400},
      {"no English text", "Basic " + kKey, without("contents"), 400},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    httplib::Headers headers;
    // Empty means that no header is sent at all, not a header with an empty value.
    if (!c.authorization.empty()) headers.emplace("Authorization", c.authorization);
    auto res = client.Post("/api/v1/notifications", headers, c.body.dump(), "application/json; charset=utf-8");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, c.status);
    auto reply = nlohmann::json::parse(res->body);
    if (c.status == 200) {
      EXPECT_EQ(reply["recipients"], 2);
    } else {
      EXPECT_TRUE(reply.contains("errors"));
    }
    // Checked for accepted and refused requests alike: a reply must not repeat the key.
    EXPECT_EQ(res->body.find(kKey), std::string::npos);
  }
  auto log = server.pushNotifications();
  // Refused requests are logged too, so the count equals the number of cases.
  ASSERT_EQ(log.size(), cases.size());
  EXPECT_TRUE(log[0].authorised);
  EXPECT_FALSE(log[1].authorised);
  EXPECT_FALSE(log[2].authorised);
  for (const auto& n : log) EXPECT_EQ(n.body.find(kKey), std::string::npos);
}

// With no key configured, an empty key after "Basic " would equal the unset one; it must be
// refused all the same.
TEST(PushStandIn, WithoutAKeySetNothingIsTaken) {
  devserver::DevServer server;
  ASSERT_TRUE(server.start());
  httplib::Client client("127.0.0.1", server.port());
  auto res = client.Post("/api/v1/notifications", {{"Authorization", "Basic "}}, "{}", "application/json");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 401);
}
