// The game-server client's operations that carry the player's identity
// (registration, answers, friends' high scores) against the local server on
// loopback: envelopes byte for byte from its request log, what counts as
// success, the device alert and its once-per-run flag, the re-binding, and
// that nothing is sent twice on its own.
#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "devserver/devserver.hpp"
#include "engine/log.hpp"
#include "engine/ui.hpp"
#include "game/StringTable.hpp"
#include "game/modules/USER_Handler.hpp"
#include "game/modules/jsonManager.hpp"
#include "support/canned_game_server.hpp"
#include "support/game_fakes.hpp"
#include "support/host_fixture.hpp"
#include "support/user_stand_in.hpp"

using engine::BaseDir;

namespace {

// Serves as the method in the raw request of bindElsewhere and as the key for the server's faults
// and request log, so the three cannot drift apart.
const char* kRegister = "add_a_new_user_if_doesnt_exists_new_version";

// The session's fields that a re-binding reads and fills in.
class SessionStandIn final : public testsupport::UserStandIn {};

// What the callbacks of one call did.
struct Outcome {
  // The callbacks hold a reference to these counters, so an Outcome must live until the loop has
  // run them. Counting calls instead of keeping a flag reveals a callback that runs twice.
  int success = 0, failure = 0;
  std::vector<std::string> replies;
  int calls() const { return success + failure; }
};

// The host is a base and the server a member, so the host is built first and its globals get the
// server's address only in SetUp.
struct IdentityFixture : ::testing::Test, testsupport::HostFixture {
  devserver::DevServer server;
  engine::LogCapture log;
  std::shared_ptr<game::JsonManagerApi> json;
  std::shared_ptr<gametest::FakeRouter> router;
  std::shared_ptr<SessionStandIn> session = std::make_shared<SessionStandIn>();
  std::string deviceId;

  // The work is done here and not in a constructor so that ASSERT can stop a test whose server or
  // module did not come up.
  void SetUp() override {
    server.setClock([] { return 1'700'000'000; });
    std::string error;
    ASSERT_TRUE(server.start(&error)) << error;
    install(std::filesystem::path(DEBUG_DOCS_DIR) / "modules/jsonManager.so", "modules/jsonManager.so");
    G().hostName = server.baseUrl();
    // Texts for the device alert. btn1 becomes button 1, the Yes, and btn2 button 2, the No, which
    // are the numbers the tests press.
    G().STRINGS = std::make_shared<game::StringTable>(nlohmann::ordered_json{
        {"Already_Registered_with_Other_Device",
         {{"title", "Registered elsewhere"}, {"body", "Move here?"}, {"btn1", "Yes"}, {"btn2", "No"}}}});
    router = std::make_shared<gametest::FakeRouter>(loop());
    G().SceneRouter = router;
    G().USER = session;
    deviceId = host->device().deviceId();
    json = load();
    ASSERT_TRUE(json);
  }
  Globals& G() { return host->globals(); }
  engine::Loop& loop() { return host->loop(); }
  engine::NativeUi& ui() { return host->ui(); }
  // The cast yields null when the script's result is not a JsonManagerApi, which is why SetUp
  // asserts on the result.
  std::shared_ptr<game::JsonManagerApi> load() {
    return std::dynamic_pointer_cast<game::JsonManagerApi>(
        G().deploy->runScript("modules/jsonManager.so", BaseDir::Documents));
  }
  std::vector<std::string> bodies(const std::string& method) {
    std::vector<std::string> out;
    for (const auto& r : server.requests(method)) out.push_back(r.body);
    return out;
  }
  // A registration the way the user session makes one at sign-in.
  void signIn(const std::string& fbId, Outcome& o, std::optional<std::string> email = std::nullopt) {
    // The email is passed twice, as email and as address, matching the doubled value in
    // registration(). "placeholder" must not turn up in the request: the module sends the device's
    // own id.
    json->addFacebookUser(fbId, 1, "placeholder", "Dana", email, email, std::nullopt, std::nullopt,
                          [&o] { ++o.success; }, [&o] { ++o.failure; });
  }
  // Binds a user to another device, as a sign-in on another phone would.
  void bindElsewhere(const std::string& fbId) {
    // Talks to the server directly, past the module, so it leaves the client's flag and alerts
    // untouched.
    httplib::Client c("127.0.0.1", server.port());
    nlohmann::json envelope{{"header", {{"facebook_id", fbId}, {"attempt", "1"}, {"device_id", "other-phone"},
                                        {"full_name", "Dana"}}},
                            {"body", nlohmann::json::object()}};
    ASSERT_TRUE(c.Post(std::string("/api.ashx?method=") + kRegister, envelope.dump(), "text/plain"));
    // Drops this helper's own registration from the log, and everything before it too. Call it
    // before the requests a test wants to count.
    server.clearRequests();
  }
  std::string registration(const std::string& fbId, const std::string& attempt, const std::string& name,
                           const std::string& email, const std::string& phone, const std::string& push) {
    // Builds the expected text by hand instead of with a JSON library, so that field order and
    // spacing are checked as well. The non-empty body with its "OK" is part of what the client
    // sends.
    return R"({"header":{"facebook_id":")" + fbId + R"(","attempt":")" + attempt + R"(","device_id":")" +
           deviceId + R"(","full_name":")" + name + R"(","email":")" + email + R"(","address":")" + email +
           R"(","phone":")" + phone + R"(","onesignal_id":")" + push + R"("},"body":{"result":"OK"}})";
  }
  // Game 657, question 12, answer "3", score 150: the values that answerBody() spells out as
  // strings.
  void sendAnswer(const std::string& fbId) { json->updateUserScore(657, fbId, deviceId, 12, "3", 150); }
  std::string answerBody(const std::string& fbId) {
    // user_type "1" is not among the arguments of updateUserScore; the module adds it.
    return R"({"header":{"game_id":"657","question_id":"12","facebook_id":")" + fbId + R"(","device_id":")" +
           deviceId + R"(","user_type":"1","answer":"3","score":"150"},"body":{}})";
  }
};

}  // namespace

// Missing values are filled in: no email gives "Unknown" for both email and address, no phone
// gives "1" and no push id "NoPush". The third argument is ignored in favour of the real device
// id.
TEST_F(IdentityFixture, RegistrationSendsDefaultsAndThisDevicesIdAndSucceedsOnOkWithItsEvent) {
  Outcome o;
  json->addFacebookUser("10000000000000001", 1, "whatever-the-caller-holds", "Dana", std::nullopt, std::nullopt,
                        std::nullopt, std::nullopt, [&] {
                          ++o.success;
                          engine::log("success callback");
                        });
  EXPECT_EQ(o.calls(), 0);  // never inside the call
  loop().settle();
  EXPECT_EQ(bodies(kRegister),
            std::vector<std::string>{registration("10000000000000001", "1", "Dana", "Unknown", "1", "NoPush")});
  EXPECT_EQ(o.success, 1);
  auto lines = log.lines();
  auto event = std::find(lines.begin(), lines.end(), "analytics: FACEBOOK> Login SUCCESSFULLY");
  auto called = std::find(lines.begin(), lines.end(), "success callback");
  // std::find returns end() for a line that is missing, so a missing event fails this comparison
  // too.
  EXPECT_LT(event, called);  // the event first, then the callback
  EXPECT_FALSE(G().isGuest_AlertShown);
}

TEST_F(IdentityFixture, NewDeviceAlertMovesTheAccountOnYesAndFailsOnNo) {
  // button is the one pressed; registrations counts the requests sent by then. Yes sends a second
  // one, No leaves it at one.
  struct Case {
    int button;
    int success, failure;
    std::size_t registrations;
  };
  int n = 0;
  for (const Case& c : {Case{1, 1, 0, 2}, Case{2, 0, 1, 1}}) {
    SCOPED_TRACE(c.button);
    // Each round gets its own user, ending in 1 and then 2, so the account moved in the first
    // round does not affect the second.
    const std::string id = "1000000000000000" + std::to_string(++n);
    bindElsewhere(id);
    // Left set by the round before. Clearing it makes the check below prove that this round's
    // alert set it.
    G().isGuest_AlertShown = false;
    Outcome o;
    signIn(id, o, "dana@example.com");
    loop().settle();
    auto alerts = ui().alerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].title, "Registered elsewhere");
    EXPECT_EQ(alerts[0].message, "Move here?");
    EXPECT_EQ(alerts[0].buttons, (std::vector<std::string>{"Yes", "No"}));
    EXPECT_TRUE(G().isGuest_AlertShown);
    // While the alert is open the registration is undecided: neither callback runs until a button
    // is pressed.
    EXPECT_EQ(o.calls(), 0);
    ASSERT_TRUE(ui().pressAlertButton(c.button));
    loop().settle();
    EXPECT_EQ(o.success, c.success);
    EXPECT_EQ(o.failure, c.failure);
    auto sent = bodies(kRegister);
    ASSERT_EQ(sent.size(), c.registrations);
    EXPECT_EQ(sent[0], registration(id, "1", "Dana", "dana@example.com", "1", "NoPush"));
    if (c.registrations == 2) {
      // The second request differs in one field only: attempt "2" is what tells the server to move
      // the account to this device.
      EXPECT_EQ(sent[1], registration(id, "2", "Dana", "dana@example.com", "1", "NoPush"));
    }
    EXPECT_TRUE(ui().alerts().empty());
    server.clearRequests();
  }
}

TEST_F(IdentityFixture, RegistrationThatCannotReachTheServerFailsOnceAndIsNotSentAgain) {
  // Just one drop, so a resend would get through, turn the failure into a success and show as a
  // second request.
  server.setFault(kRegister, {.drop = 1});
  Outcome o;
  signIn("10000000000000001", o);
  // Moves time on instead of merely settling, so that a retry on a timer would have come due
  // before the requests are counted.
  loop().advance(10'000);
  EXPECT_EQ(o.failure, 1);
  EXPECT_EQ(o.success, 0);
  EXPECT_TRUE(log.contains("userListed listener error"));
  EXPECT_EQ(server.requests(kRegister).size(), 1u);
}

TEST_F(IdentityFixture, AnswerOfABoundPlayerIsSentOnceByteForByteAndAccepted) {
  Outcome o;
  // Binds the player to this device first; an answer from an unbound one would be refused.
  signIn("10000000000000001", o);
  loop().settle();
  sendAnswer("10000000000000001");
  loop().settle();
  EXPECT_EQ(bodies("insert_user_answer"), std::vector<std::string>{answerBody("10000000000000001")});
  EXPECT_TRUE(ui().alerts().empty());
  EXPECT_FALSE(G().isGuest_AlertShown);
  EXPECT_TRUE(router->routes.empty());
  // The server counted it.
  json->getFacebookScore(1, {"10000000000000001"}, [&](const std::string& text) { o.replies.push_back(text); });
  loop().settle();
  // The total equals the score of the single answer, which shows that it was stored and not merely
  // acknowledged.
  EXPECT_EQ(o.replies, std::vector<std::string>{
                           R"({"header":{},"body":[{"facebook_id":"10000000000000001","full_name":"Dana","total_score":150}]})"});
}

TEST_F(IdentityFixture, RefusedAnswerShowsTheAlertOncePerRunAndYesRebindsAndSendsItAgain) {
  const std::string id = "10000000000000001";
  bindElsewhere(id);
  session->oneSignalID = "";  // unset: the re-binding fills in "No Push"
  session->USER_INFO.email = "dana@example.com";
  // Both go out before either reply is handled, so both are refused, but only the first refusal
  // may raise the alert.
  sendAnswer(id);
  sendAnswer(id);  // a second refusal while the alert is up shows no second one
  loop().settle();
  ASSERT_EQ(ui().alerts().size(), 1u);
  EXPECT_TRUE(G().isGuest_AlertShown);
  ASSERT_TRUE(ui().pressAlertButton(1));
  loop().settle();
  // The move takes its data from the session and not from the answer: the name is empty, the email
  // is the session's. The push default here is "No Push" with a space, unlike the "NoPush" of a
  // plain registration.
  EXPECT_EQ(bodies(kRegister), std::vector<std::string>{registration(id, "2", "", "dana@example.com", "1", "No Push")});
  EXPECT_EQ(session->oneSignalID, "No Push");
  EXPECT_EQ(session->USER_INFO.full_name, "");
  // Two refused sends, then the same answer once more, accepted.
  EXPECT_EQ(bodies("insert_user_answer"), std::vector<std::string>(3, answerBody(id)));
  EXPECT_TRUE(ui().alerts().empty());

  // Refused again later in the run (bound elsewhere once more): no alert.
  bindElsewhere(id);
  sendAnswer(id);
  loop().settle();
  EXPECT_TRUE(ui().alerts().empty());
  EXPECT_EQ(server.requests(kRegister).size(), 0u);
}

// The registration's alert and the answer's share isGuest_AlertShown. Once the first has set it, a
// refused answer stays silent, even though the player chose No.
TEST_F(IdentityFixture, RefusedAnswerAfterTheRegistrationsAlertShowsNone) {
  const std::string id = "10000000000000001";
  bindElsewhere(id);
  Outcome o;
  signIn(id, o);
  loop().settle();
  ASSERT_TRUE(ui().pressAlertButton(2));
  loop().settle();
  ASSERT_EQ(o.failure, 1);
  sendAnswer(id);
  loop().settle();
  EXPECT_TRUE(ui().alerts().empty());
  // The refusal is not followed by a resend, since no Yes was given for this answer.
  EXPECT_EQ(bodies("insert_user_answer").size(), 1u);
}

TEST_F(IdentityFixture, AnswerThatCannotReachTheServerShowsTheErrorScreenAndIsNotSentAgain) {
  server.setFault("insert_user_answer", {.drop = 1});
  // No registration is needed, because the connection is dropped before the server can judge the
  // player.
  sendAnswer("10000000000000001");
  loop().advance(10'000);
  EXPECT_EQ(server.requests("insert_user_answer").size(), 1u);
  ASSERT_EQ(router->routes.size(), 1u);
  EXPECT_EQ(router->routes[0].path, "scenes/errorScreen");
  EXPECT_EQ(router->routes[0].options.effect, "fromBottom");
  EXPECT_EQ(router->routes[0].options.time, 400);
  // The error scene gets no parameters, so it cannot tell which request failed.
  EXPECT_TRUE(router->routes[0].options.params.empty());
}

TEST_F(IdentityFixture, HighScoresSendTheIdsAsStringsInOrderAndHandTheReplyOverUnread) {
  Outcome o;
  auto ok = [&](const std::string& text) { o.replies.push_back(text); };
  // The ids have 17 digits and must stay strings. As a double, 10000000000000001 would round to
  // 10000000000000000 and name another player. They are also out of numeric order here, to show
  // that the module does not sort them.
  json->getFacebookScore(2, {"10000000000000003", "10000000000000001", "10000000000000002"}, ok,
                         [&] { ++o.failure; });
  json->getFacebookScore(3, {"10000000000000001"}, ok);  // a player without friends
  loop().settle();
  // Two requests in flight: the server may take them in either order.
  auto sent = bodies("get_facebook_friends_highscores");
  // Puts the longer body, the one with three ids, first, so the comparison does not depend on
  // which request arrived first.
  std::sort(sent.begin(), sent.end(), [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
  EXPECT_EQ(sent,
            (std::vector<std::string>{
                R"({"header":{"friends_list_type":"2","friends_list":["10000000000000003","10000000000000001","10000000000000002"]},"body":{}})",
                R"({"header":{"friends_list_type":"3","friends_list":["10000000000000001"]},"body":{}})"}));
  // Neither list has a known player, so both replies are the same text and their order does not
  // matter either.
  EXPECT_EQ(o.replies, std::vector<std::string>(2, R"({"header":{},"body":[]})"));

  // An error status is a reply like any other; a lost connection the failure.
  o = {};
  // The text of a 500 goes to the success callback unread, so a caller must be ready for a reply
  // that is not the expected JSON.
  server.setFault("get_facebook_friends_highscores", {.status = 500});
  json->getFacebookScore(1, {"10000000000000001"}, ok, [&] { ++o.failure; });
  loop().settle();
  ASSERT_EQ(o.replies.size(), 1u);
  EXPECT_EQ(o.failure, 0);
  // The fault and the log are cleared together, so the count below covers only the dropped
  // request.
  server.clearFaults();
  server.clearRequests();
  server.setFault("get_facebook_friends_highscores", {.drop = 1});
  json->getFacebookScore(1, {"10000000000000001"}, ok, [&] { ++o.failure; });
  loop().advance(10'000);
  EXPECT_EQ(o.failure, 1);
  EXPECT_EQ(o.replies.size(), 1u);
  EXPECT_EQ(server.requests("get_facebook_friends_highscores").size(), 1u);  // not sent again
  server.setFault("get_facebook_friends_highscores", {.drop = 1});
  // Leaving out the failure callback is allowed: the lost connection must then neither crash nor
  // reach the success callback.
  json->getFacebookScore(1, {"10000000000000001"}, ok);  // without a failure callback: nothing to call
  loop().advance(10'000);
  EXPECT_EQ(o.replies.size(), 1u);
}

TEST_F(IdentityFixture, RequestsOutliveTheInstanceThatMadeThem) {
  Outcome o;
  signIn("10000000000000001", o);
  json->getFacebookScore(1, {"10000000000000001"}, [&](const std::string& t) { o.replies.push_back(t); });
  // Drops the fixture's pointer before any reply is in. The requests may not depend on this
  // instance being kept by its caller.
  json.reset();
  loop().settle();
  EXPECT_EQ(o.success, 1);
  EXPECT_EQ(o.replies.size(), 1u);
}

// Replies the local server never gives, from a canned peer.
TEST(JsonManagerIdentityReplies, OnlyTheSuccessTextsSucceedAndOnlyTheDeviceReplyRaisesTheAlert) {
  testsupport::CannedGameServer canned;
  testsupport::HostFixture f;
  auto& G = f.host->globals();
  auto json = testsupport::loadJsonManager(f, canned.baseUrl());
  ASSERT_TRUE(json);
  engine::LogCapture log;
  struct Case {
    // The raw reply given to both calls of a round, the registration and then the answer.
    std::string text;
    bool registered;   // the registration's success callback
    bool deviceAlert;  // an answer raises the device alert
  };
  // Success needs the exact text "OK" in the first element of an array. Lower case, a number, an
  // empty array, an object in place of the array and text that is no JSON all count as refusals.
  for (const Case& c : {Case{R"({"header":{},"body":[{"result":"OK"}]})", true, false},
                        Case{R"({"body":[{"result":"new device id"}]})", false, true},
                        Case{R"({"body":[{"result":"accepted"}]})", false, false},
                        Case{R"({"body":[{"result":""}]})", false, false},
                        Case{R"({"body":[{"result":"ok"}]})", false, false},
                        Case{R"({"body":[{"result":1}]})", false, false},
                        Case{R"({"body":[]})", false, false},
                        Case{R"({"body":{"result":"OK"}})", false, false},
                        Case{"<html>Server Error</html>", false, false}}) {
    SCOPED_TRACE(c.text);
    canned.setReply(c.text);
    G.isGuest_AlertShown = false;
    // Cleared each round, so the log checks below cannot be met by a line from an earlier reply.
    log.clear();
    Outcome o;
    json->addFacebookUser("1", 1, "", "", std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                          [&] { ++o.success; }, [&] { ++o.failure; });
    f.host->loop().settle();
    if (c.deviceAlert) {
      // The registration's alert; its No fails the registration.
      ASSERT_TRUE(f.host->ui().pressAlertButton(2));
      f.host->loop().settle();
      // The registration's alert has set the flag. Without this reset the answer below would be
      // refused silently and its own alert could not be seen.
      G.isGuest_AlertShown = false;
    }
    // Whatever the reply, one of the two callbacks runs, and only once; malformed text must not
    // leave the caller waiting.
    EXPECT_EQ(o.calls(), 1);
    EXPECT_EQ(o.success, c.registered ? 1 : 0);
    EXPECT_EQ(log.contains("analytics: FACEBOOK> Login SUCCESSFULLY"), c.registered);

    // Sends an answer that gets the same reply, so one table covers both operations.
    json->updateUserScore(1, "1", "d", 2, "3", 4);
    f.host->loop().settle();
    EXPECT_EQ(f.host->ui().alerts().size(), c.deviceAlert ? 1u : 0u);
    EXPECT_EQ(G.isGuest_AlertShown, c.deviceAlert);
    // A refusal that is not about the device leaves just a log line: no alert, and the flag stays
    // unset.
    if (!c.registered && !c.deviceAlert) {
      EXPECT_TRUE(log.contains("Answer refused"));
    }
    // Closes the answer's alert, so the next round starts with none open and its count is its own.
    if (c.deviceAlert) f.host->ui().pressAlertButton(2);
    f.host->loop().settle();
  }
}

TEST(JsonManagerIdentityReplies, ASecondNewDeviceReplyToTheMoveShowsTheAlertAgain) {
  // This peer gives the same reply to every request, so the registration that Yes sends to move
  // the account is refused like the first.
  testsupport::CannedGameServer canned(R"({"header":{},"body":[{"result":"new device id"}]})");
  testsupport::HostFixture f;
  auto json = testsupport::loadJsonManager(f, canned.baseUrl());
  ASSERT_TRUE(json);
  Outcome o;
  json->addFacebookUser("1", 1, "", "", std::nullopt, std::nullopt, std::nullopt, std::nullopt, [&] { ++o.success; },
                        [&] { ++o.failure; });
  f.host->loop().settle();
  ASSERT_TRUE(f.host->ui().pressAlertButton(1));
  f.host->loop().settle();
  // The alert is open again although the flag was already set: unlike a refused answer, a
  // registration has a caller waiting for the choice.
  EXPECT_EQ(f.host->ui().alerts().size(), 1u);
  ASSERT_TRUE(f.host->ui().pressAlertButton(2));
  f.host->loop().settle();
  // Both callbacks stay silent through the two alerts, and the No to the second one reports a
  // single failure for the whole exchange.
  EXPECT_EQ(o.failure, 1);
  EXPECT_EQ(o.success, 0);
}
