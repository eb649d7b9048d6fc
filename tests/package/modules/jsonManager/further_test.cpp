// The game-server client's further operations against the local server and
// its push service stand-in: envelopes byte for byte, what each reply does,
// the push key kept out of the logs, and picture names from outside data.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "devserver/devserver.hpp"
#include "engine/device.hpp"
#include "engine/log.hpp"
#include "engine/ui.hpp"
#include "engine/xml.hpp"
#include "game/modules/jsonManager.hpp"
#include "support/game_fakes.hpp"
#include "support/host_fixture.hpp"

using engine::BaseDir;

namespace {

// Server time in seconds. Riddles are seeded in milliseconds around it: 1'699'999'500'000 is 500
// seconds before this moment, 1'700'000'500'000 is 500 seconds after it.
constexpr std::int64_t kNow = 1'700'000'000;
// 48 characters of the base64 alphabet, as the service's keys are.
const std::string kPushKey = "TestPushKeyTestPushKeyTestPushKeyTestPushKey0000";
// Used on both sides, in the server's options and in the client's region setting, so an expected
// push body can be built from the same constant.
const std::string kAppId = "00000000-1111-2222-3333-444444444444";

// The server's key is fixed to kPushKey here, whatever key a fixture hands to the client. That
// independence is what lets WrongKeyFixture produce a mismatch.
devserver::Options serverOptions() {
  devserver::Options o;
  o.push.appId = kAppId;
  o.push.restApiKey = engine::Secret(kPushKey);
  return o;
}

// Brings the server up inside a constructor, because its address must exist before the host is
// built from settings(). A failed start throws, since gtest's fatal assertions cannot be used in a
// constructor.
struct Server {
  devserver::DevServer server{serverOptions()};
  Server() {
    server.setClock([] { return kNow; });
    server.setShow(R"(<root><Game Id="5" StartTime="{{T+0}}"/></root>)", kNow + 60);
    std::string error;
    if (!server.start(&error)) throw std::runtime_error(error);
  }
  // Only the client's key varies. Passing another one leaves the server's own key as it was, so
  // the two then disagree.
  engine::Settings settings(const std::string& key = kPushKey) {
    engine::Settings s;
    s.set("push.host", server.baseUrl());
    s.set("push.restApiKey", key);
    s.set("regions.IL.pushAppId", kAppId);
    return s;
  }
};

// The order of the bases matters: they are built left to right, so Server is listening when
// HostFixture takes settings with its address. Destruction runs the other way, so the host is gone
// before the server stops. Moving HostFixture first would call settings() on a Server that is not
// built yet.
struct FurtherFixture : Server, testsupport::HostFixture, ::testing::Test {
  engine::LogCapture log;
  std::shared_ptr<game::JsonManagerApi> json;
  std::shared_ptr<gametest::FakeRouter> router;

  // The default argument lets gtest build the fixture without arguments, while a derived fixture
  // can still pass a different client key.
  explicit FurtherFixture(const std::string& key = kPushKey) : Server(), HostFixture(Server::settings(key)) {
    // The built modules must lie under modules/ in the host's documents before runModule can load
    // jsonManager by name at the end of this constructor.
    for (const char* m : {"fileHandler", "jsonManager"})
      install(std::filesystem::path(DEBUG_DOCS_DIR) / "modules" / (std::string(m) + ".so"),
              std::string("modules/") + m + ".so");
    // The game requests take their host from the globals, while pushes take theirs from the
    // push.host setting. Both lead to the same local server.
    G().hostName = server.baseUrl();
    // Selects the regions.IL settings, where the push application id was stored.
    G().REGION = "IL";
    router = std::make_shared<gametest::FakeRouter>(host->loop());
    G().SceneRouter = router;
    json = runModule<game::JsonManagerApi>("jsonManager");
  }
  Globals& G() { return host->globals(); }
  // Requests finish on the loop, not inside the call that makes them, so tests settle before they
  // read replies, alerts or routes.
  void settle() { host->loop().settle(); }
  std::vector<std::string> bodies(const std::string& method) {
    std::vector<std::string> out;
    for (const auto& r : server.requests(method)) out.push_back(r.body);
    return out;
  }
  std::vector<engine::AlertInfo> alerts() { return host->ui().alerts(); }
  std::string deviceId() { return G().svc.device->deviceId(); }
};

}  // namespace

TEST_F(FurtherFixture, EachRequestSendsItsEnvelopeByteForByte) {
  int done = 0;
  // getAllChallenges and deleteChallenge take no user id. The "1001" in their envelopes comes from
  // here.
  G().USER_INFO.fbID = "1001";
  // The quotes in the name check the escaping: they must arrive as \" inside the JSON string. The
  // age goes in as the number 33 and is sent as the string "33".
  json->inputDeatailes("1001", "Dana \"D\" Levi", "0501234567", 33);
  // The arguments are in another order than the header's fields: 120 becomes score, 1 becomes
  // user_type and 3 becomes vote_for.
  json->insert_user_answer_and_vote(657, "1001", "dev-1", 120, 1, 3, [&] { ++done; });
  json->addOrRemoveFromOpponent(657, 2, 0.5, 1, "1001");
  json->challenge_fb_friends("1001", {"2002", "3003"}, "inter-9", 250, [&] { ++done; });
  json->getAllChallenges([&](const auto&) { ++done; });
  json->deleteChallenge(7, [&] { ++done; });
  json->getXML_versus_Verison([&](const game::RequestResult&) { ++done; }, 657, 3);
  // One settle serves all seven requests. Each uses a different method and is looked up by it, so
  // the order in which they arrive does not matter.
  settle();
  EXPECT_EQ(bodies("insert_user_answer"),
            std::vector<std::string>{R"({"header":{"userFbId":"1001","username":"username","usernameLogin":"false",)"
                                     R"("fullName":"Dana \"D\" Levi","phone":"0501234567","age":"33"},"body":{}})"});
  EXPECT_EQ(bodies("insert_user_answer_and_vote"),
            std::vector<std::string>{R"({"header":{"game_id":"657","facebook_id":"1001","device_id":"dev-1",)"
                                     R"("vote_for":"3","user_type":"1","score":"120"},"body":{}})"});
  EXPECT_EQ(bodies("add_subtract_to_opponent"),
            std::vector<std::string>{R"({"header":{"game_id":"657","type":"2","percentage":"0.5",)"
                                     R"("artist_number":"1","facebook_id":"1001"},"body":{}})"});
  // The player list is the one header value sent as a JSON array; the numeric score 250 next to it
  // still becomes a string.
  EXPECT_EQ(bodies("add_new_challenge"),
            std::vector<std::string>{R"({"header":{"player_1":"1001","list_player_2":["2002","3003"],)"
                                     R"("score":"250","interaction_id":"inter-9"},"body":{}})"});
  EXPECT_EQ(bodies("get_all_challenges"), std::vector<std::string>{R"({"header":{"facebook_id":"1001"},"body":{}})"});
  EXPECT_EQ(bodies("delete_challenge"),
            std::vector<std::string>{R"({"header":{"challenge_id":"7","facebook_id":"1001"},"body":{}})"});
  EXPECT_EQ(bodies("compare_xml_vs_version"),
            std::vector<std::string>{R"({"header":{"game_id":"657","xml_version":"3"},"body":{}})"});
  for (const auto& r : server.requests()) EXPECT_EQ(r.httpMethod, "POST") << r.method;
  EXPECT_EQ(done, 4);  // the vote of an unknown user is refused; the other four end in their callbacks
}

// Seeds two riddles of "A" that have begun and one of "B" that has not. The current riddle is then
// 12, the later of the two begun; the full list is cut before 13, where the group changes.
TEST_F(FurtherFixture, RiddlesAreReadByGetWithoutBodyAndGiveSecondsAndOneTournament) {
  server.addRiddle("11", "A", 1'699'999'000'000, "2", "20");
  server.addRiddle("12", "A", 1'699'999'500'000, "1", "15");
  server.addRiddle("13", "B", 1'700'000'500'000, "3", "10");
  std::vector<game::QuestionResult> one;
  std::vector<game::RequestResult> all;
  json->getQuestion([&](const game::QuestionResult& r) { one.push_back(r); });
  json->getQuestions([&](const game::RequestResult& r) { all.push_back(r); });
  settle();
  // Unlike the enveloped operations, which post, both riddle calls must use GET with an empty
  // body, and each must be sent just once when nothing fails.
  for (const char* m : {"GetCurrentRiddle", "GetAllRiddles"}) {
    auto sent = server.requests(m);
    ASSERT_EQ(sent.size(), 1u) << m;
    EXPECT_EQ(sent[0].httpMethod, "GET");
    EXPECT_EQ(sent[0].body, "");
  }
  ASSERT_EQ(one.size(), 1u);
  EXPECT_TRUE(one[0].result);
  ASSERT_TRUE(one[0].question);
  // Seeded as 1'699'999'500'000 milliseconds and handed over as seconds in text, so the last three
  // digits are gone.
  EXPECT_EQ(one[0].question->questionTime, "1699999500");
  EXPECT_EQ(one[0].question->id, "12");
  EXPECT_EQ(one[0].question->rightAnswer, "1");
  EXPECT_EQ(one[0].question->duration, "15");
  ASSERT_EQ(all.size(), 1u);
  EXPECT_TRUE(all[0].result);
  ASSERT_EQ(G().questions.size(), 2u);  // up to the first change of appID
  EXPECT_EQ(G().questions[0].questionTime, "1699999000");
  EXPECT_EQ(G().questions[1].id, "12");
}

// The two fault counts sit on either side of the limit of six tries: six drops use up every try
// and report failure, five leave the sixth to get through.
TEST_F(FurtherFixture, RiddleRequestsRetryTransportErrorsAndGiveUpAfterSix) {
  server.setFault("GetCurrentRiddle", {.drop = 6});
  server.setFault("GetAllRiddles", {.drop = 5});
  std::vector<game::QuestionResult> one;
  std::vector<game::RequestResult> all;
  json->getQuestion([&](const game::QuestionResult& r) { one.push_back(r); });
  json->getQuestions([&](const game::RequestResult& r) { all.push_back(r); });
  // Waits until both callbacks have reported, within a limit, so that a retry chain that never
  // ends fails the test instead of hanging it.
  EXPECT_TRUE(host->loop().runUntil([&] { return one.size() + all.size() == 2; }, 60'000));
  // Gives a surplus callback or a seventh try the chance to show up before the counts are checked.
  settle();
  ASSERT_EQ(one.size(), 1u);
  EXPECT_FALSE(one[0].result);
  // Dropped requests are logged by the server too, so the log's size is the number of tries.
  EXPECT_EQ(server.requests("GetCurrentRiddle").size(), 6u);
  ASSERT_EQ(all.size(), 1u);
  EXPECT_TRUE(all[0].result);  // the sixth try got a reply without riddles
  EXPECT_TRUE(G().questions.empty());
}

TEST_F(FurtherFixture, DetailsReplyShowsTheConfirmationAndTransportErrorsShowTheErrorScreen) {
  json->inputDeatailes("1001", "Dana", "050", 30);
  settle();
  ASSERT_EQ(alerts().size(), 1u);
  // The Hebrew title means "Details" and the message "The details were added successfully".
  EXPECT_EQ(alerts()[0].title, "פרטים");
  EXPECT_EQ(alerts()[0].message, "הפרטים נוספו בהצלחה");
  server.setFault("insert_user_answer", {.drop = 1});
  server.setFault("add_subtract_to_opponent", {.drop = 1});
  // Two drops, one for each vote below. With the details and the opponent request that makes four
  // lost requests, which end in three routes and one callback.
  server.setFault("insert_user_answer_and_vote", {.drop = 2});
  int voted = 0;
  json->inputDeatailes("1001", "Dana", "050", 30);
  json->addOrRemoveFromOpponent(657, 1, 0.25, 2, "1001");
  json->insert_user_answer_and_vote(657, "1001", "d", 10, 1, 1, [&] { ++voted; });
  json->insert_user_answer_and_vote(657, "1001", "d", 10, 1, 3, [&] { ++voted; });
  settle();
  ASSERT_EQ(router->routes.size(), 3u);
  int fromBottom = 0;
  for (const auto& r : router->routes) {
    EXPECT_EQ(r.path, "scenes/errorScreen");
    // Adds 1 only when effect and time both match, so a route with the right effect but another
    // duration is not counted.
    fromBottom += r.options.effect == "fromBottom" && r.options.time == 400;
  }
  EXPECT_EQ(fromBottom, 2);  // the live vote routes without effect
  EXPECT_EQ(voted, 1);       // vote 3 ends in its callback even so
  EXPECT_TRUE(log.contains("WRITE AN UPDATE FILE IN ORDER TO UPDATE"));
}

TEST_F(FurtherFixture, WrongDeviceShowsTheUnregisteredAlertOncePerRunAndItsNoTurnsTheUserToGuest) {
  // The file is written beforehand so that its absence at the end proves the switch to guest
  // deleted it.
  host->storage().write(BaseDir::Documents, "USER_INFO.txt", "{}");
  G().isGuest = false;
  G().USER_INFO.fbID = "1001";
  // User 1001 was never registered with this server, so the vote is refused. The empty callback
  // must be harmless on that path.
  json->insert_user_answer_and_vote(657, "1001", "other", 10, 1, 1, {});
  json->insert_user_answer_and_vote(657, "1001", "other", 10, 1, 1, {});
  json->addOrRemoveFromOpponent(657, 1, 0.5, 1, "1001");  // refused too, but the flag is set
  settle();
  // Three refusals, one alert: the first one sets the flag and the others stay silent.
  ASSERT_EQ(alerts().size(), 1u);
  // Means "Unregistered device". The refusal of an opponent request has a title of its own,
  // checked in the next test.
  EXPECT_EQ(alerts()[0].title, "מכשיר לא רשום");
  EXPECT_TRUE(log.contains("LIVE VOTE AND SCORE SENT..."));
  // Buttons are numbered from 1, so 2 is the No. It empties the user's id, deletes the stored file
  // and sets isGuest.
  ASSERT_TRUE(host->ui().pressAlertButton(2));
  settle();
  EXPECT_TRUE(G().isGuest);
  EXPECT_TRUE(G().USER_INFO.fbID.empty());
  EXPECT_FALSE(host->storage().exists(BaseDir::Documents, "USER_INFO.txt"));
  EXPECT_TRUE(log.contains("TURNING USER TO GUEST"));
}

TEST_F(FurtherFixture, OpponentRefusalShowsTheOtherDeviceAlertWhoseYesGoesToTheLogin) {
  json->addOrRemoveFromOpponent(657, 2, 0.5, 1, "nobody");
  settle();
  ASSERT_EQ(alerts().size(), 1u);
  // Means "Different device". Here the Yes, button 1, leads to the login scene instead of changing
  // the user's state.
  EXPECT_EQ(alerts()[0].title, "מכשיר שונה");
  ASSERT_TRUE(host->ui().pressAlertButton(1));
  settle();
  EXPECT_EQ(router->paths(), std::vector<std::string>{"scenes/loginScreen"});
}

TEST_F(FurtherFixture, ChallengePushesToTheChallengedPlayersWithTheKeyOnlyInItsHeader) {
  // The push text is read from this element of the configuration document, so it must be set
  // before the challenge is made.
  G().EXTERNAL_XML = engine::XmlDocument::parse("<cfg><YouBeenChallenged_Push>You were challenged!</YouBeenChallenged_Push></cfg>");
  // Stores a push id for each player on the server. The challenge names players only by user id,
  // yet the push must reach push-2002 and push-3003.
  json->addFacebookUser("2002", 1, "", "Two", std::nullopt, std::nullopt, std::nullopt, "push-2002", [] {});
  json->addFacebookUser("3003", 1, "", "Three", std::nullopt, std::nullopt, std::nullopt, "push-3003", [] {});
  // Both registrations must be finished before the challenge goes out, or the server might not
  // know the players' push ids yet.
  settle();
  int done = 0;
  json->challenge_fb_friends("1001", {"2002", "3003"}, "inter-9", 250, [&] { ++done; });
  settle();
  EXPECT_EQ(done, 1);
  auto pushes = server.pushNotifications();
  // Two challenged players share one push that lists both ids, rather than getting one each.
  ASSERT_EQ(pushes.size(), 1u);
  // Shows that the key did travel with the request. Together with the body compared below and the
  // log check at the end, this pins it to the header alone.
  EXPECT_TRUE(pushes[0].authorised);
  EXPECT_EQ(pushes[0].contentType, "application/json; charset=utf-8");
  EXPECT_EQ(pushes[0].body, R"({"app_id":")" + kAppId +
                                R"(","include_player_ids":["push-2002","push-3003"],"data":{"Test":"Test data"},)"
                                R"("contents":{"en":"You were challenged!"}})");
  std::vector<game::ChallengeRecord> challenges;
  // Plays the challenged player from here on, because getAllChallenges asks for the user held in
  // USER_INFO.
  G().USER_INFO.fbID = "2002";
  json->getAllChallenges([&](const auto& c) { challenges = c; });
  settle();
  // Two players were challenged, but the reply holds just the record addressed to 2002.
  ASSERT_EQ(challenges.size(), 1u);
  EXPECT_EQ(challenges[0].challenger_id, "1001");
  EXPECT_EQ(challenges[0].chalengee_id, "2002");
  EXPECT_EQ(challenges[0].chalengee_name, "Two");
  EXPECT_EQ(challenges[0].challenger_score, "250");
  // The challenged player has not played yet, so this score is empty text and not "0".
  EXPECT_EQ(challenges[0].chalengee_score, "");
  EXPECT_EQ(challenges[0].challenge_URL, "inter-9");
  json->deleteChallenge(challenges[0].id, [&] { ++done; });
  settle();
  json->getAllChallenges([&](const auto& c) { challenges = c; });
  settle();
  // One call from the challenge and one from the deletion.
  EXPECT_EQ(done, 2);
  EXPECT_TRUE(challenges.empty());
  EXPECT_TRUE(log.contains("recipients = 2"));
  for (const auto& line : log.lines()) EXPECT_EQ(line.find(kPushKey), std::string::npos) << line;
}

TEST_F(FurtherFixture, DirectPushShowsItsOutcome) {
  G().EXTERNAL_XML = engine::XmlDocument::parse("<cfg><YouBeenChallenged_Push>Hi</YouBeenChallenged_Push></cfg>");
  json->sendOnesignalPushTouser("push-1");
  settle();
  ASSERT_EQ(alerts().size(), 1u);
  EXPECT_EQ(alerts()[0].title, "DEBUG");
  EXPECT_EQ(alerts()[0].message, "POST OK!!!");
  ASSERT_EQ(server.pushNotifications().size(), 1u);
  // Looks for the one-element id list only; the whole push body is compared in the challenge test.
  EXPECT_NE(server.pushNotifications()[0].body.find(R"("include_player_ids":["push-1"])"), std::string::npos);
  for (const auto& line : log.lines()) EXPECT_EQ(line.find(kPushKey), std::string::npos) << line;
}

struct WrongKeyFixture : FurtherFixture {
  // The key passed here reaches the client's settings alone, so the service compares it with
  // kPushKey and refuses.
  WrongKeyFixture() : FurtherFixture("WrongKeyWrongKeyWrongKeyWrongKeyWrongKeyWrongKe") {}
};

TEST_F(WrongKeyFixture, APushWithAnotherKeyIsRefusedAndShownAsNotOk) {
  json->sendOnesignalPushTouser("push-1");
  settle();
  ASSERT_EQ(alerts().size(), 1u);
  EXPECT_EQ(alerts()[0].message, "POST NOT OK!!!");
  // A refused push is still recorded by the server, marked as not authorised, so this tells a
  // refusal from a push that was never sent.
  ASSERT_EQ(server.pushNotifications().size(), 1u);
  EXPECT_FALSE(server.pushNotifications()[0].authorised);
}

TEST_F(FurtherFixture, SendUserInfoSendsNothingAndLogsTheRecordWithoutItsPersonalData) {
  G().USER_INFO = {"1001", "Dana", "old@example.test", "050", {}};
  int done = 0;
  json->sendUserInfo(std::nullopt, "new@example.test", [&] { ++done; });
  // Checked without settling: with nothing to send, the callback runs inside the call itself.
  EXPECT_EQ(done, 1);
  EXPECT_TRUE(server.requests().empty());
  EXPECT_TRUE(log.contains("SENDING TO SERVER:"));
  EXPECT_TRUE(log.contains("email = (given)"));
  // No phone is passed in the call, so the one in USER_INFO counts as given. The log says that a
  // value exists and not what it is.
  EXPECT_TRUE(log.contains("phone = (given)"));
  for (const auto& line : log.lines())
    for (const char* secret : {"new@example.test", "old@example.test", "050"})
      EXPECT_EQ(line.find(secret), std::string::npos) << line;
}

TEST_F(FurtherFixture, PictureManagersSkipNamesThatAreNotPlainAndCallBackOnce) {
  int done = 0;
  // Without EXTERNAL_XML the call stops at an alert, and its callback never runs. A caller that
  // waits for it would not go on.
  json->downloadResManager([&] { ++done; });
  settle();
  ASSERT_EQ(alerts().size(), 1u);  // no configuration document
  EXPECT_EQ(alerts()[0].message, "Something went wrong. jsonManager (line 14)");
  EXPECT_EQ(done, 0);

  // The server has no such picture, so every download from this address fails; the callback must
  // come all the same.
  const std::string img = server.baseUrl() + "/missing.png";
  host->storage().write(BaseDir::Temporary, "have.png", "x");
  // Three entries for three cases: a download that fails, a name that would leave the folder, and
  // a file that already exists.
  G().EXTERNAL_XML = engine::XmlDocument::parse(
      "<cfg><splashScreen><imgUrl>" + img + "</imgUrl><fileName>splash.png</fileName></splashScreen>"
      "<mainMenuButtons><button><imgUrl>" + img + "</imgUrl><fileName>../../escape.png</fileName></button>"
      "<button><imgUrl>" + img + "</imgUrl><fileName>have.png</fileName></button></mainMenuButtons></cfg>");
  json->downloadResManager([&] { ++done; });
  settle();
  EXPECT_EQ(done, 1);
  EXPECT_FALSE(host->storage().exists(BaseDir::Temporary, "splash.png"));  // the server had none
  EXPECT_TRUE(log.contains("The file splash.png does NOT exists"));
  EXPECT_TRUE(log.contains("Picture skipped: its file name is not a plain name"));
  // The skip is logged without the offending name, so text from outside data does not reach the
  // log.
  EXPECT_FALSE(log.contains("escape"));

  // The same rule for the other document: ImageId becomes part of a file name, and "../x" is not a
  // plain one.
  G().VERSUS_XML = engine::XmlDocument::parse(
      R"(<v><Artist ArtistName="a" Id="7" ImgeUrl=")" + img + R"(" ProfileImgeUrl=")" + img +
      R"("><Element ImageId="../x" ImageUrl=")" + img + R"("/></Artist></v>)");
  json->download_VERSUS_ResManager([&] { ++done; });
  json->download_generic_VERSUS_ResManager([&] { ++done; });  // no such file: at once
  settle();
  // The counter runs on from the first part: one call for the pictures of the configuration, one
  // for VERSUS_XML and one for the generic set.
  EXPECT_EQ(done, 3);
}

TEST_F(FurtherFixture, AVoteFromTheBoundDeviceIsTakenAndItsCallbackRuns) {
  // Registration sends this device's own id, which binds user 1001 to it. The votes below carry
  // the same id and are therefore accepted.
  json->addFacebookUser("1001", 1, "", "Dana", std::nullopt, std::nullopt, std::nullopt, std::nullopt, [] {});
  settle();
  int done = 0;
  // Only the vote with value 3 ends in its callback. The one with value 1 is accepted as well, but
  // a caller cannot wait for it.
  json->insert_user_answer_and_vote(657, "1001", deviceId(), 40, 1, 3, [&] { ++done; });
  json->insert_user_answer_and_vote(657, "1001", deviceId(), 40, 1, 1, [&] { ++done; });  // no callback
  settle();
  EXPECT_EQ(done, 1);
  EXPECT_TRUE(alerts().empty());
  EXPECT_TRUE(log.contains("LIVE VOTE AND SCORE SENT..."));
}
