// The user session run as a script over the local stack: the identity
// provider and graph (its test mode approves the test user without a
// browser page; the stand-in browser follows the redirect) and the game
// server, on the host's virtual clock.
#include "game/modules/USER_Handler.hpp"

#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <filesystem>

#include "devserver/devserver.hpp"
#include "engine/log.hpp"
#include "engine/social.hpp"
#include "game/StringTable.hpp"
#include "support/host_fixture.hpp"
#include "support/social_stack.hpp"

namespace fs = std::filesystem;
using engine::BaseDir;

namespace {

// The id that the local sign-in ends with. It stays text throughout: it is compared as a string
// and, with ".jpg" added, names the cached profile picture.
constexpr const char* kTestUser = "100004567890123";
// One string with three uses below: it selects the recorded requests in registrations(), names the
// method in the hand-made POST, and keys the fault that drops a reply.
constexpr const char* kRegister = "add_a_new_user_if_doesnt_exists_new_version";
// The order is that of the graph's friend list: the first id is compared with friends[0] and the
// last one stands in the stored friends[2].
const std::vector<std::string> kFriendIds = {"10000987654321012", "1000012345678901", "100001111122222"};

// The local stack, running before the host is made (the host's social
// client reads its addresses from the settings).
struct Stack {
  devserver::DevServer server{testsupport::socialStackOptions()};
  Stack() {
    std::string error;
    // An ASSERT cannot be used in a constructor, so a server that does not start throws. That also
    // stops the fixture before a host is built on its addresses.
    if (!server.start(&error)) throw std::runtime_error(error);
  }
  // The addresses come from server.baseUrl(). graphPath moves the graph alone, so a wrong path
  // still lets the browser approval and the token request succeed and breaks only what follows
  // them.
  engine::Settings settings(const std::string& graphPath = "/graph/", const std::string& platform = "Linux") {
    engine::Settings s;
    s.set("social.clientId", "showgame-desktop");
    s.set("social.authorizeUrl", server.baseUrl() + "/oauth/authorize");
    s.set("social.tokenUrl", server.baseUrl() + "/oauth/token");
    s.set("social.graphBase", server.baseUrl() + graphPath);
    s.set("social.browserCommand", nlohmann::json::array({FAKEBROWSER}));
    // Longer than the 30 seconds waitFor() allows, so a sign-in that hangs shows up as a failed
    // wait and not as an ordinary failure callback.
    s.set("social.loginTimeoutSeconds", 120);
    s.set("device.platformName", platform);
    return s;
  }
};

// Counters instead of flags, so that a callback run twice, or both callbacks run for one
// operation, is noticed.
struct Outcomes {
  int success = 0, failure = 0;
  // The lambda keeps the address of this object, so the Outcomes must stay in place until the
  // operation can call nothing more. login() returns its own only after waitFor() has settled the
  // loop.
  game::UserCallback onSuccess() {
    return [this] { ++success; };
  }
  game::UserCallback onFailure() {
    return [this] { ++failure; };
  }
  int total() const { return success + failure; }
};

// The order of the bases matters. Stack is built first, so the server already listens when
// settings() is evaluated for HostFixture, and it is destroyed last, after the host that talks to
// it.
struct UserFixture : Stack, testsupport::HostFixture {
  engine::LogCapture log;
  std::shared_ptr<game::UserHandlerApi> user;

  explicit UserFixture(const std::string& graphPath = "/graph/", const std::string& platform = "Linux")
      : Stack(), HostFixture(Stack::settings(graphPath, platform)) {
    for (const char* m : {"fileHandler", "jsonManager", "USER_Handler"})
      install(fs::path(DEBUG_DOCS_DIR) / "modules" / (std::string(m) + ".so"), std::string("modules/") + m + ".so");
    auto& G = host->globals();
    // Sends the module's registrations to the local server, where registrations() can read them
    // back.
    G.hostName = server.baseUrl();
    G.Regions = {{"BR"}, {"AR", "UY"}, {"MX"}, {"IL"}};
    // Short texts made up for the test: the alert is recognised by its title "t", and "yes" and
    // "no" stand in the order of buttons 1 and 2 that the test presses.
    G.STRINGS = std::make_shared<game::StringTable>(nlohmann::ordered_json{
        {"Already_Registered_with_Other_Device", {{"title", "t"}, {"body", "b"}, {"btn1", "yes"}, {"btn2", "no"}}}});
  }

  // Sets the region before the module runs, because Init chooses the user file by it. It may be
  // called again in one test: that makes a new module instance over the same storage and replaces
  // user, which is null until the first call.
  void start(const std::string& region = "IL") {
    host->globals().REGION = region;
    user = runModule<game::UserHandlerApi>("USER_Handler");
    bool called = false;
    user->Init([&] { called = true; });
    ASSERT_TRUE(called);  // before Init returns
  }
  engine::Storage& storage() { return host->storage(); }
  void put(const std::string& name, const std::string& text) { storage().write(BaseDir::Documents, name, text); }
  bool has(const std::string& name, BaseDir dir = BaseDir::Documents) { return storage().exists(dir, name); }
  // Changes a copy of the current switches and sets it back whole, so switches that the callback
  // leaves alone keep their values.
  void switches(const std::function<void(devserver::SocialSwitches&)>& change) {
    auto sw = server.social().switches();
    change(sw);
    server.social().setSwitches(sw);
  }
  // Runs the loop until the operation has ended, then a little longer so
  // that anything late would show.
  void waitFor(const Outcomes& o) {
    // A timeout is recorded without ending the test; both counters are then still zero and the
    // caller's checks fail too.
    EXPECT_TRUE(host->loop().runUntil([&] { return o.total() > 0; }, 30'000));
    host->loop().settle();
  }
  Outcomes login() {
    Outcomes o;
    user->LOGIN(o.onSuccess(), o.onFailure());
    waitFor(o);
    return o;
  }
  // A start, a sign-in, then the sign-out's outcome.
  Outcomes signInThenOut() {
    start();
    EXPECT_EQ(login().success, 1);
    Outcomes o;
    user->LOG_OUT(o.onSuccess(), o.onFailure());
    waitFor(o);
    return o;
  }
  // Gives the header part of the registrations received since the last clearRequests(), oldest
  // first. The tests rely on that order when they compare regs[1] with regs[2].
  std::vector<nlohmann::json> registrations() {
    std::vector<nlohmann::json> out;
    for (const auto& r : server.requests(kRegister)) out.push_back(nlohmann::json::parse(r.body)["header"]);
    return out;
  }
  // A missing file gives a null value, and text that is no JSON gives a discarded value instead of
  // an exception, since the last argument of parse turns exceptions off.
  nlohmann::json userFile(const std::string& region = "IL") {
    auto text = storage().read(BaseDir::Documents, region + "_USER_INFO.txt");
    return text ? nlohmann::json::parse(*text, nullptr, false) : nlohmann::json();
  }
  std::string token() {
    auto text = storage().read(BaseDir::Documents, engine::kSocialSessionFile);
    return text ? nlohmann::json::parse(*text).value("access_token", "") : "";
  }
  // Must run while the user is signed in: the token is read from the session file, and after a
  // sign-out only the personal data would still be looked for.
  void expectLogsFreeOfSecretsAndPersonalData() {
    const std::string t = token();
    for (const auto& line : log.lines()) {
      // Without a session the token is empty, and find("") matches at position 0 of any line, so
      // the check would fail on harmless lines.
      if (!t.empty()) { EXPECT_EQ(line.find(t), std::string::npos) << line; }
      EXPECT_EQ(line.find("dana.levi@example.test"), std::string::npos) << line;
      EXPECT_EQ(line.find("José"), std::string::npos) << line;
    }
  }
};

struct UserSession : ::testing::Test, UserFixture {};

// The smallest usable record. The id is repeated in the name, so record("111") carries the name
// "n111".
nlohmann::json record(const std::string& id) {
  return {{"fbID", id}, {"full_name", "n" + id}, {"friends", nlohmann::json::array()}};
}

}  // namespace

// Init over every mix of the older "USER_INFO.txt" and the region's file.
TEST(UserInit, LegacyAndRegionFilesInEachRegion) {
  struct Case {
    std::string region;
    std::optional<std::string> legacy, regional;  // file contents
    std::optional<std::string> fbID;              // nothing: a guest
    std::optional<std::string> regionalAfter;     // the region file's id afterwards
  };
  // The two ids tell which file won: 111 can only come from the older file and 222 only from the
  // region's file.
  const std::string legacy = record("111").dump(), regional = record("222").dump();
  // Three ways for a record to be unusable: no id at all, JSON cut off in the middle, and an id
  // with path parts, which must not pass because ids become picture file names.
  const std::string empty = "{}", broken = "{\"fbID\":", badId = record("../../x").dump();
  const std::vector<Case> cases = {
      {"IL", {}, {}, {}, {}},
      {"IL", legacy, {}, "111", "111"},
      {"IL", {}, regional, "222", "222"},
      {"IL", legacy, regional, "111", "111"},  // the older record wins in the default region
      {"IL", empty, regional, {}, {}},         // an older module's empty record: a guest
      {"IL", {}, broken, {}, {}},
      {"IL", {}, badId, {}, {}},
      {"AR", {}, {}, {}, {}},
      {"AR", legacy, {}, {}, {}},  // dropped outside the default region
      {"AR", {}, regional, "222", "222"},
      {"AR", legacy, regional, "222", "222"},
      {"AR", {}, broken, {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.region + " legacy=" + c.legacy.value_or("-") + " region=" + c.regional.value_or("-"));
    // A fresh server, host and storage for each row, so a file left by one case cannot decide the
    // next.
    UserFixture f;
    // Files have to be in place before start(), as Init is what reads, moves or removes them.
    if (c.legacy) f.put("USER_INFO.txt", *c.legacy);
    if (c.regional) f.put(c.region + "_USER_INFO.txt", *c.regional);
    f.start(c.region);
    EXPECT_EQ(f.user->isGuest, !c.fbID);
    EXPECT_EQ(f.user->USER_INFO.fbID, c.fbID);
    if (!c.fbID) { EXPECT_FALSE(f.user->USER_INFO.full_name); }
    // The older file is gone after Init in every row, whether its record was taken over, dropped
    // or never there.
    EXPECT_FALSE(f.has("USER_INFO.txt"));
    const bool regionalAfter = f.has(c.region + "_USER_INFO.txt");
    // A region file that gave no user is removed as well. With broken text in it, for example, the
    // guest starts with no file left.
    EXPECT_EQ(regionalAfter, c.regionalAfter.has_value());
    if (c.regionalAfter && regionalAfter) { EXPECT_EQ(f.userFile(c.region)["fbID"], *c.regionalAfter); }
    // Looked for in the default region only. In AR the older file is dropped even when its record
    // is good, so a guest there does not prove an unusable record.
    if ((c.regional || c.legacy) && !c.fbID && c.region == "IL") {
      EXPECT_TRUE(f.log.contains("holds no usable user record; starting as a guest"));
    }
    EXPECT_FALSE(f.user->didFacebookInitialized);
  }
}

// Marker and record are independent: with the marker alone the flag is set, yet the user remains a
// guest. The push id has the value "NoPush" until something sets it.
TEST_F(UserSession, TheClientMarkerIsReadAtInit) {
  put("Facebook_init.txt", "Facebook_initialized");
  start();
  EXPECT_TRUE(user->didFacebookInitialized);
  EXPECT_TRUE(user->isGuest);
  EXPECT_EQ(user->oneSignalID, "NoPush");
}

TEST_F(UserSession, SignInRegistersTheUserStoresTheRecordAndCachesThePictures) {
  start();
  // Set after Init and before the sign-in, so that the registration has to pick up the current
  // value and not the initial "NoPush".
  user->oneSignalID = "push-1";
  Outcomes o = login();
  EXPECT_EQ(o.success, 1);
  EXPECT_EQ(o.failure, 0);
  EXPECT_FALSE(user->isGuest);
  EXPECT_EQ(user->USER_INFO.fbID, kTestUser);
  EXPECT_EQ(user->USER_INFO.full_name, "דנה לוי");
  EXPECT_EQ(user->USER_INFO.email, "dana.levi@example.test");
  EXPECT_FALSE(user->USER_INFO.phone);
  ASSERT_EQ(user->USER_INFO.friends.size(), 3u);
  EXPECT_EQ(user->USER_INFO.friends[0].id, "10000987654321012");
  EXPECT_EQ(user->USER_INFO.friends[0].name, "José Martínez Peña");
  EXPECT_EQ(user->USER_INFO.friends[1].name, "יוסי כהן");

  // One registration on the game server, as the client sends it.
  auto regs = registrations();
  ASSERT_EQ(regs.size(), 1u);
  EXPECT_EQ(regs[0]["facebook_id"], kTestUser);
  EXPECT_EQ(regs[0]["attempt"], "1");
  EXPECT_EQ(regs[0]["device_id"], host->device().deviceId());
  EXPECT_EQ(regs[0]["full_name"], "דנה לוי");
  EXPECT_EQ(regs[0]["email"], "dana.levi@example.test");
  EXPECT_EQ(regs[0]["address"], "dana.levi@example.test");
  // No phone is known, so the registration sends the text "1" in its place, while the stored
  // record leaves the key out altogether.
  EXPECT_EQ(regs[0]["phone"], "1");
  EXPECT_EQ(regs[0]["onesignal_id"], "push-1");

  auto stored = userFile();
  EXPECT_EQ(stored["fbID"], kTestUser);
  EXPECT_EQ(stored["friends"][2], (nlohmann::json{{"id", "100001111122222"}, {"name", "Ana María Gómez Núñez"}}));
  EXPECT_FALSE(stored.contains("phone"));
  // The token has its own session file and must not leak into the user record.
  EXPECT_FALSE(stored.contains("access_token"));
  EXPECT_TRUE(has("Facebook_init.txt"));
  EXPECT_TRUE(user->didFacebookInitialized);
  EXPECT_TRUE(has(std::string(kTestUser) + ".jpg", BaseDir::Temporary));
  for (const auto& id : kFriendIds) EXPECT_TRUE(has(id + ".jpg", BaseDir::Temporary)) << id;
  auto pic = storage().read(BaseDir::Temporary, std::string(kTestUser) + ".jpg");
  ASSERT_TRUE(pic);
  // Bytes 1 to 3 of the PNG signature. The file holds the picture's bytes as they came, although
  // its name ends in ".jpg".
  EXPECT_EQ(pic->substr(1, 3), "PNG");
  EXPECT_FALSE(token().empty());
  expectLogsFreeOfSecretsAndPersonalData();

  // The next start is registered from the stored record.
  auto next = runModule<game::UserHandlerApi>("USER_Handler");
  // A second instance over the same storage, started with an empty callback. It has made no
  // sign-in of its own, so what it knows can only come from the files.
  next->Init({});
  EXPECT_FALSE(next->isGuest);
  EXPECT_EQ(next->USER_INFO.friends.size(), 3u);
  EXPECT_TRUE(next->didFacebookInitialized);
}

TEST_F(UserSession, GraphRepliesInEveryOrderGiveExactlyOneRegistration) {
  std::vector<std::string> keys = {"me", "me?fields=email", "me/friends"};
  // next_permutation stops after the last order in sorted sequence, so it must start from the
  // first one to visit all six.
  std::sort(keys.begin(), keys.end());
  start();
  do {
    SCOPED_TRACE(keys[0] + " < " + keys[1] + " < " + keys[2]);
    switches([&](auto& sw) {
      sw.delayMs.clear();
      // Delays of 1, 61 and 121 ms, so that the replies come back one after another in the order
      // of keys.
      for (int i = 0; i < 3; ++i) sw.delayMs[keys[i]] = 1 + 60 * i;
    });
    // The module keeps running between rounds. Clearing the requests and the stored record makes
    // the count of one registration belong to this round alone.
    server.clearRequests();
    storage().remove(BaseDir::Documents, "IL_USER_INFO.txt");
    Outcomes o = login();
    EXPECT_EQ(o.success, 1);
    EXPECT_EQ(o.failure, 0);
    EXPECT_EQ(registrations().size(), 1u);
    EXPECT_EQ(user->USER_INFO.fbID, kTestUser);
    EXPECT_EQ(user->USER_INFO.email, "dana.levi@example.test");
  } while (std::next_permutation(keys.begin(), keys.end()));
}

// A missing email is no error. It is sent as "Unknown" in both the email and the address field,
// but is not stored, so the file does not pretend to hold an address.
TEST_F(UserSession, ADeclinedEmailSignsInWithoutOne) {
  switches([](auto& sw) { sw.declineEmail = true; });
  start();
  Outcomes o = login();
  EXPECT_EQ(o.success, 1);
  EXPECT_EQ(o.failure, 0);
  EXPECT_FALSE(user->USER_INFO.email);
  auto regs = registrations();
  ASSERT_EQ(regs.size(), 1u);
  EXPECT_EQ(regs[0]["email"], "Unknown");
  EXPECT_EQ(regs[0]["address"], "Unknown");
  EXPECT_FALSE(userFile().contains("email"));
}

TEST_F(UserSession, ACancelledOrFailedApprovalFailsOnceAndLeavesAGuest) {
  for (auto outcome : {devserver::SocialSwitches::Outcome::Cancel, devserver::SocialSwitches::Outcome::Fail}) {
    switches([&](auto& sw) { sw.outcome = outcome; });
    // Each outcome gets a new module instance, so the second round does not depend on how the
    // first one failed.
    start();
    Outcomes o = login();
    EXPECT_EQ(o.success, 0);
    EXPECT_EQ(o.failure, 1);
    EXPECT_TRUE(user->isGuest);
    EXPECT_TRUE(registrations().empty());
    EXPECT_FALSE(has("IL_USER_INFO.txt"));
    EXPECT_TRUE(log.contains("ERROR: LOGIN FAILED!!"));
  }
}

// A graph whose replies are no JSON (every path answers the server's
// not-found page) and pictures that are no image.
struct UserSessionOnAWrongGraph : ::testing::Test, UserFixture {
  // Only the graph address is wrong here; the identity provider still approves the user.
  UserSessionOnAWrongGraph() : UserFixture("/nothing/") {}
};

// However many graph replies fail to decode, the caller must hear of one failure.
TEST_F(UserSessionOnAWrongGraph, RepliesThatDoNotDecodeFailTheSignInOnce) {
  start();
  Outcomes o = login();
  EXPECT_EQ(o.success, 0);
  EXPECT_EQ(o.failure, 1);
  EXPECT_TRUE(registrations().empty());
  EXPECT_TRUE(user->isGuest);
  EXPECT_TRUE(log.contains("ERROR: Unknown Facebook Response to Request"));
}

TEST_F(UserSessionOnAWrongGraph, APictureThatIsNotAnImageIsNotKept) {
  start();
  // A sign-in cannot succeed on this graph, so the ids that the downloads need are set by hand.
  user->USER_INFO.fbID = kTestUser;
  user->USER_INFO.friends = {{kFriendIds[0], "a"}, {kFriendIds[1], "b"}};
  int reported = 0;
  user->DOWNLOAD_PROFILE_PIC([&] { ++reported; });
  EXPECT_TRUE(host->loop().runUntil([&] { return reported > 0; }, 30'000));
  // Started only after the first download has reported, so each report can be told apart. Two
  // friends still give one callback, which makes two reports in all.
  user->DOWNLOAD_FRIENDS_PICS([&] { ++reported; });
  EXPECT_TRUE(host->loop().runUntil([&] { return reported > 1; }, 30'000));
  host->loop().settle();
  EXPECT_EQ(reported, 2);
  auto left = storage().list(BaseDir::Temporary, "");
  // No listing and an empty one both mean that no picture was kept.
  EXPECT_TRUE(!left || left->empty());
  const auto lines = log.lines();
  // Counts lines that begin with "Picture" and the user's id, which leaves out the friends' lines.
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& l) { return l.find("Picture " + std::string(kTestUser)) == 0; }),
            6);  // six attempts in all
}

TEST_F(UserSession, IdsThatAreNoPlainTokensNeverNameAPicture) {
  start();
  user->USER_INFO.fbID = "../../escape";
  user->USER_INFO.friends = {{"a/b", "x"}, {"..", "y"}};
  int reported = 0;
  user->DOWNLOAD_PROFILE_PIC([&] { ++reported; });
  user->DOWNLOAD_FRIENDS_PICS([&] { ++reported; });
  // Checked before the loop runs: with nothing to fetch, both callbacks come from within the
  // calls.
  EXPECT_EQ(reported, 2);
  host->loop().settle();
  // Read after settling, so a request that was merely queued would have been seen. No sign-in took
  // place, hence the list must be empty.
  EXPECT_TRUE(server.social().graphRequests().empty());
  EXPECT_TRUE(log.contains("Profile picture skipped"));
  EXPECT_TRUE(log.contains("Friend's picture skipped"));
}

TEST_F(UserSession, SignOutLeavesAGuestAndKeepsTheMarkerAndPictures) {
  // The checks below divide the files: the record and the session go, while the marker and the
  // cached pictures stay.
  Outcomes o = signInThenOut();
  EXPECT_EQ(o.success, 1);
  EXPECT_TRUE(user->isGuest);
  EXPECT_FALSE(user->USER_INFO.fbID);
  EXPECT_TRUE(user->USER_INFO.friends.empty());
  EXPECT_FALSE(has("IL_USER_INFO.txt"));
  EXPECT_FALSE(has(std::string(engine::kSocialSessionFile)));
  EXPECT_TRUE(has("Facebook_init.txt"));
  EXPECT_TRUE(has(std::string(kTestUser) + ".jpg", BaseDir::Temporary));
  // Not on this platform: no permission revocation.
  for (const auto& t : server.social().graphRequests()) EXPECT_EQ(t.find("permissions"), std::string::npos);
}

struct UserSessionOnAndroid : ::testing::Test, UserFixture {
  // The platform name in the settings is enough to choose this path; the machine running the test
  // stays the same.
  UserSessionOnAndroid() : UserFixture("/graph/", "Android") {}
};

TEST_F(UserSessionOnAndroid, SignOutWithdrawsThePermissionsAndEndsOnce) {
  Outcomes o = signInThenOut();
  // The withdrawal is an additional request, but it must not add a second callback to the
  // sign-out.
  EXPECT_EQ(o.success, 1);
  EXPECT_EQ(o.failure, 0);
  auto targets = server.social().graphRequests();
  EXPECT_EQ(std::count(targets.begin(), targets.end(), "/graph/me/permissions"), 1);
}

TEST_F(UserSession, AnotherRegionsUserIsSignedOutBeforeTheSignIn) {
  // A record of a region other than the one being started. Init in BR does not take it over, hence
  // the guest below; the sign-in is what removes it.
  put("AR_USER_INFO.txt", record("333").dump());
  start("BR");
  EXPECT_TRUE(user->isGuest);
  Outcomes o = login();
  EXPECT_EQ(o.success, 1);
  EXPECT_FALSE(has("AR_USER_INFO.txt"));
  EXPECT_EQ(userFile("BR")["fbID"], kTestUser);
  EXPECT_EQ(registrations().size(), 1u);
}

TEST_F(UserSession, FriendsReloadInMemoryAndUpdatesReRegister) {
  start();
  ASSERT_EQ(login().success, 1);
  // Emptied in memory so that the three friends afterwards can only come from the reload.
  user->USER_INFO.friends.clear();
  Outcomes reload;
  user->Refresh_Friends(reload.onSuccess(), reload.onFailure());
  waitFor(reload);
  EXPECT_EQ(reload.success, 1);
  EXPECT_EQ(user->USER_INFO.friends.size(), 3u);

  // The edit is made on a copy, so the handler learns of the new phone and email only through
  // UPDATE_USER_INFO.
  game::UserRecord edited = user->USER_INFO;
  edited.phone = "0541234567";
  edited.email = "new@example.test";
  Outcomes update;
  user->UPDATE_USER_INFO(edited, update.onSuccess(), update.onFailure());
  waitFor(update);
  EXPECT_EQ(update.success, 1);
  auto regs = registrations();
  // One from the sign-in and one from the update; reloading the friends registers nothing.
  ASSERT_EQ(regs.size(), 2u);
  EXPECT_EQ(regs[1]["phone"], "0541234567");
  EXPECT_EQ(regs[1]["email"], "new@example.test");
  EXPECT_EQ(userFile()["phone"], "0541234567");
  for (const auto& line : log.lines()) EXPECT_EQ(line.find("0541234567"), std::string::npos) << line;
}

// The test user is already registered with another device: the game
// client asks whether to move the account here.
TEST_F(UserSession, AUserOfAnotherDeviceSignsInOnlyWhenTheAccountMovesHere) {
  // A plain HTTP client plays the other device: it registers the same user under a device id that
  // is not the host's.
  httplib::Client other(server.baseUrl());
  nlohmann::ordered_json envelope = {
      {"header", {{"facebook_id", kTestUser}, {"attempt", "1"}, {"device_id", "another-device"},
                  {"full_name", "x"}, {"email", "x"}, {"address", "x"}, {"phone", "1"}, {"onesignal_id", "NoPush"}}},
      {"body", {{"result", "OK"}}}};
  ASSERT_TRUE(other.Post((std::string("/api.ashx?method=") + kRegister).c_str(), envelope.dump(), "text/plain"));
  // Forgets the request just made, so the counts below start with the handler's own registrations.
  server.clearRequests();
  start();
  // Declining comes first because it leaves the account with the other device, so the question is
  // asked again in the second round. Accepting first would already have moved the account.
  for (int button : {2, 1}) {
    SCOPED_TRACE(button);
    Outcomes o;
    // Not login(): its waitFor() would wait for an outcome that cannot come before an alert button
    // is pressed.
    user->LOGIN(o.onSuccess(), o.onFailure());
    ASSERT_TRUE(host->loop().runUntil([&] { return !host->ui().alerts().empty(); }, 30'000));
    EXPECT_EQ(host->ui().alerts()[0].title, "t");
    EXPECT_TRUE(host->globals().isGuest_AlertShown);
    host->ui().pressAlertButton(button);
    waitFor(o);
    if (button == 2) {
      EXPECT_EQ(o.failure, 1);
      EXPECT_EQ(o.success, 0);
      EXPECT_TRUE(user->isGuest);
      EXPECT_FALSE(has("IL_USER_INFO.txt"));
      EXPECT_EQ(registrations().size(), 1u);
    } else {
      EXPECT_EQ(o.success, 1);
      EXPECT_EQ(o.failure, 0);
      EXPECT_FALSE(user->isGuest);
      auto regs = registrations();
      // One from the declined round, then two from this one: regs[1] is the first attempt, which
      // led to the question, and regs[2] the repeat after "yes".
      ASSERT_EQ(regs.size(), 3u);
      EXPECT_EQ(regs[2]["attempt"], "2");
      regs[2]["attempt"] = "1";
      EXPECT_EQ(regs[2], regs[1]);  // the same registration but for the attempt
    }
  }
}

TEST_F(UserSession, ARegistrationWithoutAReplyFailsTheSignIn) {
  server.setFault(kRegister, devserver::Fault{.drop = 1});
  start();
  Outcomes o = login();
  EXPECT_EQ(o.failure, 1);
  EXPECT_EQ(o.success, 0);
  // The user's data had already been fetched from the graph by then, but without a registration
  // none of it may be kept, in memory or on disk.
  EXPECT_TRUE(user->isGuest);
  EXPECT_FALSE(has("IL_USER_INFO.txt"));
  EXPECT_TRUE(log.contains("userListed listener error"));
}
