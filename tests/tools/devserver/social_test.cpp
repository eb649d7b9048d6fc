// The local stack's identity provider and graph as a peer: what the approval
// sends back, the PKCE and single-use checks of the token endpoint, the
// graph's replies behind the bearer token, and the public pictures.
#include <gtest/gtest.h>
#include <httplib.h>

#include <nlohmann/json.hpp>

#include "devserver/devserver.hpp"
#include "support/social_stack.hpp"

namespace {

constexpr const char* kTestUser = "100004567890123";
// Nothing needs to listen here: httplib doesn't follow redirects unless told to, and the tests
// read the address from the Location header.
constexpr const char* kRedirect = "http://127.0.0.1:5555/callback";
// RFC 7636, appendix B.
constexpr const char* kVerifier = "dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk";
// The unpadded base64url form of the SHA-256 of the verifier above, which is what the S256 method
// compares.
constexpr const char* kChallenge = "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM";

// Each test gets its own server, so switches, users and codes don't carry over. The helpers build
// on one another: authorize() gives a redirect, code() takes the code from it, exchange() trades
// that in, and token() runs the whole chain for graph() to use.
struct SocialServer : ::testing::Test {
  devserver::DevServer server{testsupport::socialStackOptions()};
  std::unique_ptr<httplib::Client> client;

  void SetUp() override {
    std::string error;
    ASSERT_TRUE(server.start(&error)) << error;
    client = std::make_unique<httplib::Client>("127.0.0.1", server.port());
  }
  // Reads the present switches, changes them and writes them all back, so those not mentioned keep
  // their values.
  void switches(const std::function<void(devserver::SocialSwitches&)>& change) {
    auto sw = server.social().switches();
    change(sw);
    server.social().setSwitches(sw);
  }
  // A request that passes every check; tests spoil one parameter at a time. Params is a multimap,
  // so a value is replaced by erasing the name and then adding it again, as adding alone would
  // send it twice.
  static httplib::Params authorizeParams() {
    return {{"response_type", "code"}, {"client_id", "showgame-desktop"}, {"redirect_uri", kRedirect},
            {"scope", "user_friends email"}, {"state", "st-1"}, {"code_challenge", kChallenge},
            {"code_challenge_method", "S256"}};
  }
  httplib::Result authorize(const httplib::Params& params) {
    return client->Get(("/oauth/authorize?" + httplib::detail::params_to_query_str(params)).c_str());
  }
  // The query of the address the approval sends the browser back to.
  static httplib::Params redirectQuery(const httplib::Result& res) {
    httplib::Params q;
    // The address must start with the registered return address and a question mark. Anything else
    // gives an empty query, so a redirect to the wrong place looks like one with no code.
    std::string location = res->get_header_value("Location");
    if (location.rfind(std::string(kRedirect) + "?", 0) == 0)
      httplib::detail::parse_query_text(location.substr(std::string(kRedirect).size() + 1), q);
    return q;
  }
  // A new approval on each call, hence a new code; empty if the approval was refused.
  std::string code() {
    auto res = authorize(authorizeParams());
    auto q = redirectQuery(res);
    return q.count("code") ? q.find("code")->second : "";
  }
  // The defaults match authorizeParams(), so a test passes only the value it wants to be wrong.
  httplib::Result exchange(const std::string& code, const std::string& verifier = kVerifier,
                           const std::string& redirect = kRedirect) {
    httplib::Params form{{"grant_type", "authorization_code"}, {"code", code}, {"redirect_uri", redirect},
                         {"client_id", "showgame-desktop"}, {"code_verifier", verifier}};
    return client->Post("/oauth/token", form);
  }
  // Empty on any failure. Callers that go on to use the token can check for that first.
  std::string token() {
    auto res = exchange(code());
    return res && res->status == 200 ? nlohmann::json::parse(res->body).value("access_token", "") : "";
  }
  httplib::Result graph(const std::string& target, const std::string& token, const char* method = "GET") {
    httplib::Headers h{{"Authorization", "Bearer " + token}};
    // Only DELETE is told apart; any other method name is sent as a GET.
    return std::string(method) == "DELETE" ? client->Delete(target.c_str(), h) : client->Get(target.c_str(), h);
  }
};

// Returns a visible word for a missing parameter, which keeps it apart from one that is present
// but empty.
std::string param(const httplib::Params& q, const char* name) {
  auto it = q.find(name);
  return it == q.end() ? "(none)" : it->second;
}

}  // namespace

TEST_F(SocialServer, TestModeApprovesTheTestUserAndSendsCodeAndStateBack) {
  auto res = authorize(authorizeParams());
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 302);
  auto q = redirectQuery(res);
  EXPECT_EQ(param(q, "state"), "st-1");
  EXPECT_GE(param(q, "code").size(), 43u);
  EXPECT_NE(code(), param(q, "code"));  // codes are random
}

// Two kinds of refusal. While the client or the return address is in doubt, the answer is a plain
// 400; once both are known to be good, the error travels back in the redirect.
TEST_F(SocialServer, AuthorisationRefusals) {
  struct Case {
    const char* name;
    const char* key;
    const char* value;
    int status;
    const char* error;  // in the redirect; nullptr: no redirect at all
  };
  for (Case c : {
           Case{"unknown client", "client_id", "someone-else", 400, nullptr},
           Case{"a return address off this machine", "redirect_uri", "http://evil.example/callback", 400, nullptr},
           Case{"a host that only starts like loopback", "redirect_uri", "http://127.0.0.1.evil.example/cb", 400, nullptr},
           Case{"https loopback", "redirect_uri", "https://127.0.0.1:5555/callback", 400, nullptr},
           Case{"implicit grant", "response_type", "token", 302, "unsupported_response_type"},
           Case{"plain PKCE", "code_challenge_method", "plain", 302, "invalid_request"},
           Case{"no challenge", "code_challenge", "", 302, "invalid_request"},
       }) {
    SCOPED_TRACE(c.name);
    auto params = authorizeParams();
    // Erase comes first because the multimap would otherwise hold both the good and the bad value.
    params.erase(c.key);
    params.emplace(c.key, c.value);
    auto res = authorize(params);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, c.status);
    if (c.error) {
      EXPECT_EQ(param(redirectQuery(res), "error"), c.error);
      EXPECT_EQ(param(redirectQuery(res), "code"), "(none)");
    } else {
      // Without a Location header the browser stays here and is not sent to an address that hasn't
      // been accepted.
      EXPECT_FALSE(res->has_header("Location"));
    }
  }
  using O = devserver::SocialSwitches::Outcome;
  // The person declining and the provider failing give different codes, and both bring the state
  // back so that the client can match the reply to its request.
  for (auto [outcome, error] : {std::pair{O::Cancel, "access_denied"}, std::pair{O::Fail, "server_error"}}) {
    switches([&](auto& sw) { sw.outcome = outcome; });
    auto q = redirectQuery(authorize(authorizeParams()));
    EXPECT_EQ(param(q, "error"), error);
    EXPECT_EQ(param(q, "state"), "st-1");
  }
}

TEST_F(SocialServer, TheTokenEndpointChecksTheVerifierAndTakesACodeOnce) {
  auto good = exchange(code());
  ASSERT_TRUE(good);
  ASSERT_EQ(good->status, 200) << good->body;
  auto reply = nlohmann::json::parse(good->body);
  EXPECT_EQ(reply["token_type"], "bearer");
  // The scope comes back as it was asked for in authorizeParams().
  EXPECT_EQ(reply["scope"], "user_friends email");
  EXPECT_GE(reply["access_token"].get<std::string>().size(), 43u);

  struct Case {
    const char* name;
    const char* verifier;
    const char* redirect;
  };
  // The first verifier differs from the right one only in its last character. The second shows
  // that knowing the challenge, which passes through the browser, is not enough.
  for (Case c : {Case{"wrong verifier", "dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXX", kRedirect},
                 Case{"the challenge sent as verifier", kChallenge, kRedirect},
                 Case{"another return address", kVerifier, "http://127.0.0.1:6666/callback"}}) {
    SCOPED_TRACE(c.name);
    // A fresh code per case, as a spent one would be refused whatever else was sent.
    std::string once = code();
    auto bad = exchange(once, c.verifier, c.redirect);
    ASSERT_TRUE(bad);
    EXPECT_EQ(bad->status, 400);
    EXPECT_EQ(nlohmann::json::parse(bad->body)["error"], "invalid_grant");
    // This try has the right verifier and return address, so only the earlier use can be why it
    // fails.
    EXPECT_EQ(exchange(once)->status, 400);  // the code is spent by the failed try
  }

  // A code that comes back is refused, and the token it gave is withdrawn.
  std::string reused = code();
  auto first = exchange(reused);
  ASSERT_EQ(first->status, 200);
  std::string issued = nlohmann::json::parse(first->body)["access_token"];
  // The token works before the code is used again, so the 401 further down is the effect of that
  // second use.
  EXPECT_EQ(graph("/graph/me", issued)->status, 200);
  auto again = exchange(reused);
  EXPECT_EQ(again->status, 400);
  EXPECT_EQ(nlohmann::json::parse(again->body)["error"], "invalid_grant");
  EXPECT_EQ(graph("/graph/me", issued)->status, 401);
  EXPECT_EQ(exchange("no-such-code")->status, 400);
}

TEST_F(SocialServer, TheGraphAnswersBehindTheBearerToken) {
  std::string t = token();
  ASSERT_FALSE(t.empty());
  // Whole objects are compared, so an extra field fails the test as well as a missing one.
  EXPECT_EQ(nlohmann::json::parse(graph("/graph/me", t)->body),
            (nlohmann::json{{"id", kTestUser}, {"name", "דנה לוי"}}));
  // Naming fields replaces the default choice: the name is gone, while the id is sent even though
  // nobody asked for it.
  EXPECT_EQ(nlohmann::json::parse(graph("/graph/me?fields=email", t)->body),
            (nlohmann::json{{"id", kTestUser}, {"email", "dana.levi@example.test"}}));
  auto friends = nlohmann::json::parse(graph("/graph/me/friends", t)->body)["data"];
  // An ASSERT, since the next line takes the second entry.
  ASSERT_EQ(friends.size(), 3u);
  EXPECT_EQ(friends[1], (nlohmann::json{{"id", "1000012345678901"}, {"name", "יוסי כהן"}}));

  EXPECT_EQ(graph("/graph/me", "not-a-token")->status, 401);
  EXPECT_EQ(client->Get("/graph/me")->status, 401);
  // The token is valid here, but in the address it is answered with 400, unlike the 401 for a
  // missing or unknown one.
  EXPECT_EQ(client->Get(("/graph/me?access_token=" + t).c_str())->status, 400);  // header only
  EXPECT_EQ(graph("/graph/me/unknown", t)->status, 404);

  // Deleting the permissions withdraws the token itself, as the 401 after it shows.
  auto revoked = graph("/graph/me/permissions", t, "DELETE");
  EXPECT_EQ(nlohmann::json::parse(revoked->body), (nlohmann::json{{"success", true}}));
  EXPECT_EQ(graph("/graph/me", t)->status, 401);
}

TEST_F(SocialServer, DeclinedEmailAndAUserWithoutFriends) {
  switches([](auto& sw) { sw.declineEmail = true; });
  std::string t = token();
  // A declined email is simply left out; the request still succeeds, so a client has to cope with
  // the missing field.
  EXPECT_EQ(nlohmann::json::parse(graph("/graph/me?fields=email", t)->body), (nlohmann::json{{"id", kTestUser}}));

  // The client id stays the same so that authorizeParams() still fits; the user and the list of
  // friends are new.
  nlohmann::json fixture{{"clientId", "showgame-desktop"}, {"testUser", "100009999988888"},
                         {"users", {{{"id", "100009999988888"}, {"name", "Solo"}, {"friends", nlohmann::json::array()}}}}};
  ASSERT_TRUE(server.social().setUsers(fixture));
  // Fetched after the change, so it belongs to the new test user.
  std::string solo = token();
  // No friends means an empty list, not a missing one.
  EXPECT_EQ(nlohmann::json::parse(graph("/graph/me/friends", solo)->body)["data"], nlohmann::json::array());
  std::string error;
  // An id that isn't made of digits is refused, and the message has to say why.
  EXPECT_FALSE(server.social().setUsers({{"clientId", "c"}, {"testUser", "x"}, {"users", {{{"id", "../x"}, {"name", "n"}}}}},
                                        &error));
  EXPECT_NE(error.find("digits"), std::string::npos);
  // Two users with one id are refused too, since an id has to lead to one person.
  EXPECT_FALSE(server.social().setUsers(
      {{"clientId", "c"}, {"testUser", "1"}, {"users", {{{"id", "1"}, {"name", "a"}}, {{"id", "1"}, {"name", "b"}}}}},
      &error));
  EXPECT_NE(error.find("twice"), std::string::npos);
  // A refused fixture leaves the users as they were.
  EXPECT_EQ(graph("/graph/me", solo)->status, 200);
}

TEST_F(SocialServer, PicturesArePublicPngsInTheAskedSize) {
  // Reads the width from a PNG: after the 8-byte signature and 8 bytes of chunk length and type,
  // it fills bytes 16 to 19, highest byte first. Anything shorter or with another signature gives
  // -1, which matches no expected size.
  auto side = [](const std::string& png) -> long {
    if (png.size() < 24 || png.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return -1;
    // The casts are needed because char may be signed: in a width of 200 the last byte would count
    // as -56.
    return (static_cast<unsigned char>(png[16]) << 24) | (static_cast<unsigned char>(png[17]) << 16) |
           (static_cast<unsigned char>(png[18]) << 8) | static_cast<unsigned char>(png[19]);
  };
  for (auto [type, size] : {std::pair{"small", 50}, std::pair{"large", 200}}) {
    // Asked without a token, as the pictures are open to everyone.
    auto res = client->Get((std::string("/graph/10000987654321012/picture?type=") + type).c_str());
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(res->get_header_value("Content-Type"), "image/png");
    EXPECT_EQ(side(res->body), size) << type;
  }
  EXPECT_NE(client->Get("/graph/100004567890123/picture?type=small")->body,
            client->Get("/graph/100001111122222/picture?type=small")->body);  // a picture per person
  EXPECT_EQ(client->Get("/graph/999/picture?type=small")->status, 404);
}

TEST_F(SocialServer, TheApprovalPageAsksThePersonAndEscapesWhatItShows) {
  // Outside test mode nobody is approved automatically: the request returns a page with status 200
  // instead of the 302.
  switches([](auto& sw) { sw.testMode = false; });
  auto params = authorizeParams();
  params.erase("state");
  // The quote and bracket at the start would close an attribute and its tag if the page printed
  // the state unescaped.
  params.emplace("state", "\"><script>x</script>");
  auto page = authorize(params);
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_NE(page->body.find("דנה לוי"), std::string::npos);
  // This searches the whole page, so it also holds the page to having no plain script tag of its
  // own.
  EXPECT_EQ(page->body.find("<script>"), std::string::npos);
  EXPECT_NE(page->body.find("&quot;&gt;&lt;script&gt;"), std::string::npos);

  // Posts the form directly, as a browser would after a click on either button.
  for (auto [decision, key] : {std::pair{"approve", "code"}, std::pair{"cancel", "error"}}) {
    httplib::Params form{{"client_id", "showgame-desktop"}, {"redirect_uri", kRedirect}, {"scope", "email"},
                         {"state", "st-2"}, {"code_challenge", kChallenge}, {"decision", decision}};
    auto res = client->Post("/oauth/approve", form);
    ASSERT_TRUE(res);
    // A 303 makes the browser fetch the return address with GET, so the form isn't posted on to
    // the client.
    EXPECT_EQ(res->status, 303);
    auto q = redirectQuery(res);
    EXPECT_NE(param(q, key), "(none)") << decision;
    EXPECT_EQ(param(q, "state"), "st-2");
    if (std::string(key) == "error") {
      EXPECT_EQ(param(q, "error"), "access_denied");
    }
  }
}
