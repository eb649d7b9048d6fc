// The desktop social client against the local stack's identity provider and
// graph, in-process on loopback, on a virtual-time loop. The browser is the
// fake that follows the approval's redirect to the client's loopback listener.
#include "engine/social.hpp"

#include <gtest/gtest.h>
#include <httplib.h>
#include <sys/stat.h>

#include <atomic>
#include <thread>

#include "devserver/devserver.hpp"
#include "support/social_stack.hpp"
#include "engine/http.hpp"
#include "engine/log.hpp"
#include "engine/loop.hpp"
#include "engine/settings.hpp"
#include "engine/storage.hpp"
#include "support/temp_dir.hpp"

using engine::SocialEvent;
using Phase = engine::SocialEvent::Phase;
using Type = engine::SocialEvent::Type;

namespace {

// Three tests compare replies for "me" with this id, so it has to equal the one the local graph
// gives its user.
constexpr const char* kTestUser = "100004567890123";

// Declaration order matters: http is built from loop and storage, and social from all three.
// Members are destroyed in reverse, so the client goes before what it was built on.
struct SocialFixture : ::testing::Test {
  devserver::DevServer server{testsupport::socialStackOptions()};
  testsupport::TempDir dir;
  // On virtual time the tests can pass a two-minute time-out without waiting for it.
  engine::Loop loop{std::make_shared<engine::VirtualTime>()};
  engine::Storage storage{{dir / "res", dir / "docs", dir / "tmp"}};
  std::unique_ptr<engine::Http> http = engine::makeCurlHttp(loop, storage);
  engine::SocialOptions options;
  std::unique_ptr<engine::Social> social;
  std::vector<SocialEvent> events;  // what reached the listener slot

  // The server starts first because every address below is built from its baseUrl(). A failed
  // assertion here makes gtest skip the test body, which would otherwise use a null social.
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(server.start(&error)) << error;
    engine::Settings s;
    s.set("social.clientId", "showgame-desktop");
    s.set("social.authorizeUrl", server.baseUrl() + "/oauth/authorize");
    s.set("social.tokenUrl", server.baseUrl() + "/oauth/token");
    s.set("social.graphBase", server.baseUrl() + "/graph/");
    // A program followed by its arguments; LoginOutcomesOfTheProvider adds "--state" that way.
    s.set("social.browserCommand", nlohmann::json::array({FAKEBROWSER}));
    // AnAbandonedLoginEndsAsCancelledAfterTheTimeOut and ANewLoginEndsTheOpenOneAsCancelled
    // advance the loop by exactly this long, 120'000 ms; change them together.
    s.set("social.loginTimeoutSeconds", 120);
    options = engine::SocialOptions::fromSettings(s);
    makeClient();
  }
  // Stands for a restart of the program: the old client is destroyed before its successor is built
  // over the same storage, which is where a saved session is picked up. The events vector is not
  // cleared, so it may still hold events of earlier clients.
  void makeClient() {
    social.reset();
    social = engine::makeDesktopSocial(loop, *http, storage, options);
    social->setListener([this](const SocialEvent& e) { events.push_back(e); });
  }
  // Options are handed over at construction, so a new command needs a new client. That also puts
  // the fixture's own listener back.
  void setBrowser(std::vector<std::string> command) {
    options.browserCommand = std::move(command);
    makeClient();
  }
  // Changes a copy of the current switches and sets it whole, so switches set earlier in the test
  // keep their values.
  void switches(const std::function<void(devserver::SocialSwitches&)>& change) {
    auto sw = server.social().switches();
    change(sw);
    server.social().setSwitches(sw);
  }
  // Logs in and waits for its outcome.
  SocialEvent login() {
    // Counts from the present size because earlier events stay in the vector: after init() it
    // holds one, and the wait ends at the second. Without an outcome the expectation fails and a
    // default event is returned, so back() is not called on an empty vector.
    std::size_t before = events.size();
    social->login({"user_friends", "email"});
    EXPECT_TRUE(loop.runUntil([&] { return events.size() > before; }, 20'000));
    return events.size() > before ? events.back() : SocialEvent{};
  }
  // A request with its own callback; waits for its reply.
  SocialEvent get(const std::string& path, engine::SocialParams params = {}, const std::string& method = "GET") {
    // The callback keeps the reply out of events, so a test can still count what reached the
    // listener slot.
    std::optional<SocialEvent> reply;
    social->request(path, method, std::move(params), [&](const SocialEvent& e) { reply = e; });
    EXPECT_TRUE(loop.runUntil([&] { return reply.has_value(); }, 20'000));
    return reply.value_or(SocialEvent{});
  }
  // Gives an empty string when there is no file or no access_token in it. Text that is not JSON
  // throws here, unlike in body().
  std::string storedToken() {
    auto text = storage.read(engine::BaseDir::Documents, engine::kSocialSessionFile);
    if (!text) return {};
    return nlohmann::json::parse(*text).value("access_token", "");
  }
};

// With exceptions turned off, a reply that is not JSON becomes a discarded value, on which
// contains() is false. Check contains() before indexing into a reply that may be bad.
nlohmann::json body(const SocialEvent& e) { return nlohmann::json::parse(e.response, nullptr, false); }

// The redirect listener's port, read from the logged sign-in address.
int redirectPort(const engine::LogCapture& logs) {
  const std::string key = "redirect_uri=http%3A%2F%2F127.0.0.1%3A";
  int port = -1;
  for (const auto& line : logs.lines())
    if (auto at = line.find(key); at != std::string::npos) port = std::stoi(line.substr(at + key.size()));
  return port;
}

// A GET on the loopback from another thread while the loop runs; the status
// (0 when the connection was refused).
int getWhileLooping(engine::Loop& loop, int port, const std::string& target) {
  // The client blocks until it is answered while the loop has to run to answer it, hence the
  // second thread. -1 means still pending, which keeps it apart from 0 for no response; the value
  // is atomic because both threads use it.
  std::atomic<int> status{-1};
  std::thread t([&] {
    httplib::Client c("127.0.0.1", port);
    auto res = c.Get(target.c_str());
    status = res ? res->status : 0;
  });
  loop.runUntil([&] { return status >= 0; }, 20'000);
  t.join();
  return status;
}

}  // namespace

TEST_F(SocialFixture, SignsInThroughTheBrowserAndReadsTheGraphWithTheBearerToken) {
  engine::LogCapture logs;
  social->init();
  EXPECT_TRUE(events.empty());  // never inside the call
  loop.settle();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].type, Type::Init);
  EXPECT_EQ(events[0].phase, Phase::Done);

  SocialEvent in = login();
  EXPECT_EQ(in.type, Type::Login);
  ASSERT_EQ(in.phase, Phase::Done) << in.errorMessage;
  EXPECT_TRUE(social->isLoggedIn());

  SocialEvent me = get("me");
  EXPECT_EQ(me.phase, Phase::Done);
  EXPECT_EQ(body(me), (nlohmann::json{{"id", kTestUser}, {"name", "דנה לוי"}}));
  // The email comes only when asked for: the plain "me" above gave id and name, and naming a field
  // replaces that choice while the id stays.
  SocialEvent email = get("me", {{"fields", "email"}});
  EXPECT_EQ(body(email), (nlohmann::json{{"id", kTestUser}, {"email", "dana.levi@example.test"}}));
  SocialEvent friends = get("me/friends");
  ASSERT_TRUE(body(friends).contains("data"));
  EXPECT_EQ(body(friends)["data"].size(), 3u);
  EXPECT_EQ(body(friends)["data"][0], (nlohmann::json{{"id", "10000987654321012"}, {"name", "José Martínez Peña"}}));

  // The token: in a file of this user's alone, never in an address or a log line.
  std::string token = storedToken();
  // An empty token would be found at position 0 of every line, and the searches below would fail
  // for the wrong reason.
  ASSERT_FALSE(token.empty());
  auto path = storage.pathFor(engine::BaseDir::Documents, engine::kSocialSessionFile);
  struct stat st {};
  ASSERT_EQ(::stat(path->c_str(), &st), 0);
  // The mask drops the file type bits from st_mode and leaves the permissions: read and write for
  // the owner, nothing for others.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  for (const auto& target : server.social().graphRequests()) EXPECT_EQ(target.find(token), std::string::npos);
  EXPECT_TRUE(logs.contains("SOCIAL> Opening the sign-in page"));
  for (const auto& line : logs.lines()) {
    EXPECT_EQ(line.find(token), std::string::npos) << line;
    EXPECT_EQ(line.find("code_challenge=(hidden)"), std::string::npos);  // the challenge is public
  }
  EXPECT_TRUE(logs.contains("state=(hidden)"));

  // The redirect listener served once: its port is closed now.
  int port = redirectPort(logs);
  ASSERT_GT(port, 0);
  httplib::Client redirect("127.0.0.1", port);
  // The result is false only when no response came at all, so even a 404 from a listener still
  // open would fail this.
  EXPECT_FALSE(redirect.Get("/callback?code=x&state=y"));
}

TEST_F(SocialFixture, TheRedirectListenerWaitsForItsPathAndRefusesAnotherState) {
  setBrowser({"true"});  // the test plays the browser
  // Has to exist before login(), since the port is known only from the address logged during the
  // sign-in.
  engine::LogCapture logs;
  social->login({"user_friends", "email"});
  loop.settle();
  int port = redirectPort(logs);
  ASSERT_GT(port, 0);
  EXPECT_EQ(getWhileLooping(loop, port, "/favicon.ico"), 404);
  EXPECT_TRUE(events.empty());  // still waiting
  // The browser gets a 200 although the sign-in is refused; the refusal shows only in the event
  // and the log.
  EXPECT_EQ(getWhileLooping(loop, port, "/callback?code=stolen&state=guessed"), 200);
  loop.settle();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].phase, Phase::Failed);
  EXPECT_EQ(events[0].errorMessage, "state mismatch");
  EXPECT_TRUE(logs.contains("SOCIAL> Sign-in refused"));
  EXPECT_EQ(getWhileLooping(loop, port, "/callback?code=x&state=y"), 0);  // one shot
  for (const auto& line : logs.lines()) EXPECT_EQ(line.find("stolen"), std::string::npos) << line;
}

TEST_F(SocialFixture, TheSessionIsRestoredAtStartAndEndsWithTheLogout) {
  ASSERT_EQ(login().phase, Phase::Done);
  // No init() is called: the session is already there once the client is constructed. The request
  // below then shows that the restored token still works.
  makeClient();  // the next run
  EXPECT_TRUE(social->isLoggedIn());
  EXPECT_EQ(body(get("me"))["id"], kTestUser);

  social->logout();
  loop.settle();
  EXPECT_EQ(events.back().type, Type::Logout);
  EXPECT_EQ(events.back().phase, Phase::Done);
  EXPECT_FALSE(storage.exists(engine::BaseDir::Documents, engine::kSocialSessionFile));
  makeClient();
  EXPECT_FALSE(social->isLoggedIn());
  SocialEvent refused = get("me");
  EXPECT_EQ(refused.phase, Phase::Failed);
  EXPECT_TRUE(refused.isError);
}

TEST_F(SocialFixture, AStoredSessionThatDoesNotReadIsDropped) {
  // SetUp has already built a client without a session file, so the broken one is written now and
  // met by the next client.
  storage.write(engine::BaseDir::Documents, engine::kSocialSessionFile, "{not json");
  engine::LogCapture logs;
  makeClient();
  EXPECT_FALSE(social->isLoggedIn());
  EXPECT_FALSE(storage.exists(engine::BaseDir::Documents, engine::kSocialSessionFile));
  EXPECT_TRUE(logs.contains("could not be read"));
}

TEST_F(SocialFixture, LoginOutcomesOfTheProvider) {
  struct Case {
    const char* name;
    devserver::SocialSwitches::Outcome outcome;
    std::vector<std::string> browser;
    Phase phase;
  };
  using O = devserver::SocialSwitches::Outcome;
  // The last two cases keep Approve because the failure lies on the client's side: a state that
  // does not match, and a command that cannot be started.
  const std::vector<Case> cases = {
      {"the person cancels", O::Cancel, {FAKEBROWSER}, Phase::Cancelled},
      {"the provider fails", O::Fail, {FAKEBROWSER}, Phase::Failed},
      {"an answer for another sign-in", O::Approve, {FAKEBROWSER, "--state", "not-this-one"}, Phase::Failed},
      {"no browser", O::Approve, {"/nonexistent/browser"}, Phase::Failed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Set on every round, as the server keeps the outcome of the round before.
    switches([&](auto& sw) { sw.outcome = c.outcome; });
    setBrowser(c.browser);
    SocialEvent e = login();
    EXPECT_EQ(e.type, Type::Login);
    EXPECT_EQ(e.phase, c.phase) << e.errorMessage;
    // A cancelled login counts as an error too; only the phase tells it from a failed one.
    EXPECT_TRUE(e.isError);
    EXPECT_FALSE(social->isLoggedIn());
    EXPECT_FALSE(storage.exists(engine::BaseDir::Documents, engine::kSocialSessionFile));
  }
}

TEST_F(SocialFixture, AnAbandonedLoginEndsAsCancelledAfterTheTimeOut) {
  setBrowser({"true"});  // opens nothing: the person never comes back
  social->login({"user_friends", "email"});
  loop.advance(119'000);
  // One second short of the limit nothing may have arrived; the next 1'000 ms complete the
  // 120'000.
  EXPECT_TRUE(events.empty());
  loop.advance(1'000);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].type, Type::Login);
  EXPECT_EQ(events[0].phase, Phase::Cancelled);
  EXPECT_FALSE(social->isLoggedIn());
}

TEST_F(SocialFixture, ANewLoginEndsTheOpenOneAsCancelled) {
  setBrowser({"true"});  // neither login's page is ever answered
  std::vector<Phase> first;
  // Only this login has a callback. Its cancellation goes there, while the second login's outcome
  // goes to the listener slot, so the two can be told apart.
  social->login({"email"}, [&](const SocialEvent& e) { first.push_back(e.phase); });
  social->login({"email"});
  loop.settle();
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first[0], Phase::Cancelled);
  EXPECT_TRUE(events.empty());
  loop.advance(120'000);
  ASSERT_EQ(events.size(), 1u);  // the second, abandoned in turn
  EXPECT_EQ(events[0].phase, Phase::Cancelled);
  // The first login's own time-out has passed by now as well and must not report a second time.
  EXPECT_EQ(first.size(), 1u);
}

TEST_F(SocialFixture, RepliesGoToTheirOwnRequestWhenTheyFinishInReverseOrder) {
  ASSERT_EQ(login().phase, Phase::Done);
  // Holds back the request sent first, so that the one sent second finishes before it.
  switches([](auto& sw) { sw.delayMs["me"] = 400; });
  std::vector<std::string> order;
  std::map<std::string, SocialEvent> replies;
  auto slow = social->request("me", "GET", {}, [&](const SocialEvent& e) {
    order.push_back("me");
    replies["me"] = e;
  });
  auto fast = social->request("me/friends", "GET", {}, [&](const SocialEvent& e) {
    order.push_back("me/friends");
    replies["me/friends"] = e;
  });
  EXPECT_NE(slow, fast);
  ASSERT_TRUE(loop.runUntil([&] { return order.size() == 2; }, 20'000));
  EXPECT_EQ(order, (std::vector<std::string>{"me/friends", "me"}));
  EXPECT_EQ(replies["me"].requestId, slow);
  EXPECT_EQ(body(replies["me"])["name"], "דנה לוי");
  EXPECT_EQ(replies["me/friends"].requestId, fast);
  EXPECT_TRUE(body(replies["me/friends"]).contains("data"));
  EXPECT_EQ(events.size(), 1u);  // only the login reached the slot
}

TEST_F(SocialFixture, TheListenerSlotServesWhoeverInstalledLast) {
  ASSERT_EQ(login().phase, Phase::Done);
  switches([](auto& sw) { sw.delayMs["me"] = 200; });
  std::vector<SocialEvent> first, second;
  social->setListener([&](const SocialEvent& e) { first.push_back(e); });
  // Sent while the first listener is installed, but answered after the second has replaced it: the
  // listener is chosen when the reply arrives. The delay puts this reply last, at index 1.
  auto me = social->request("me");
  social->setListener([&](const SocialEvent& e) { second.push_back(e); });
  auto friends = social->request("me/friends");
  ASSERT_TRUE(loop.runUntil([&] { return second.size() == 2; }, 20'000));
  EXPECT_TRUE(first.empty());
  // Each reply still says which request it answers.
  EXPECT_EQ(second[0].requestId, friends);
  EXPECT_EQ(second[0].path, "me/friends");
  EXPECT_EQ(second[1].requestId, me);
  EXPECT_EQ(second[1].path, "me");
}

TEST_F(SocialFixture, GraphErrorsAndRefusedRequestsAreErrorEvents) {
  ASSERT_EQ(login().phase, Phase::Done);
  SocialEvent unknown = get("me/nothing");
  EXPECT_EQ(unknown.phase, Phase::Failed);
  EXPECT_EQ(unknown.status, 404);
  EXPECT_TRUE(body(unknown).contains("error"));  // the graph's own text
  // A leading slash, a step upwards, an empty segment and an empty path. Status 0 marks a request
  // refused without an HTTP answer, unlike the 404 above.
  for (const char* bad : {"/me", "me/../other", "me//friends", ""}) {
    SCOPED_TRACE(bad);
    SocialEvent e = get(bad);
    EXPECT_EQ(e.phase, Phase::Failed);
    EXPECT_EQ(e.status, 0);
  }
  // A query smuggled into a path stays part of the path.
  EXPECT_EQ(get("me?fields=email").status, 404);
  // "?" became %3F and "=" became %3D, so the server saw one odd path and no fields parameter.
  EXPECT_EQ(server.social().graphRequests().back(), "/graph/me%3Ffields%3Demail");
  // The permissions withdrawn: the token no longer serves.
  EXPECT_EQ(get("me/permissions", {}, "DELETE").phase, Phase::Done);
  SocialEvent after = get("me");
  EXPECT_EQ(after.phase, Phase::Failed);
  // A status of 401, not 0, shows that the client still sent its token and the graph turned it
  // down.
  EXPECT_EQ(after.status, 401);
}

TEST_F(SocialFixture, TheEmailDeclinedGivesTheIdAlone) {
  switches([](auto& sw) { sw.declineEmail = true; });
  ASSERT_EQ(login().phase, Phase::Done);
  // Comparing the whole object also proves that the email key is absent, not null or empty.
  EXPECT_EQ(body(get("me", {{"fields", "email"}})), (nlohmann::json{{"id", kTestUser}}));
}

TEST(SocialRedaction, CredentialsInAnAddressAreHidden) {
  struct Case {
    const char* url;
    const char* shown;
  };
  // Parameter names must match whole: code and code_verifier are hidden, code_challenge is not. A
  // fragment is hidden entirely, whatever it holds, while an ordinary query before it stays
  // readable.
  for (Case c : {
           Case{"http://h/a", "http://h/a"},
           Case{"http://h/cb?code=abc&state=xyz", "http://h/cb?code=(hidden)&state=(hidden)"},
           Case{"http://h/g?fields=email&access_token=T", "http://h/g?fields=email&access_token=(hidden)"},
           Case{"http://h/t?code_verifier=V&code_challenge=C", "http://h/t?code_verifier=(hidden)&code_challenge=C"},
           Case{"http://h/cb#access_token=T", "http://h/cb#(hidden)"},
           Case{"http://h/cb?x=1#access_token=T", "http://h/cb?x=1#(hidden)"},
       }) {
    EXPECT_EQ(engine::redactUrl(c.url), c.shown) << c.url;
  }
}
