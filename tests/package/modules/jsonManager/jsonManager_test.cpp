// The game-server client against the local server on loopback, on the
// host's virtual clock: envelopes byte for byte, the retry rule against the
// fault switches, and how each reply is read.
#include "game/modules/jsonManager.hpp"

#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "devserver/devserver.hpp"
#include "engine/log.hpp"
#include "support/canned_game_server.hpp"
#include "support/host_fixture.hpp"
#include "support/raw_http_server.hpp"

using engine::BaseDir;
using game::RequestResult;

namespace {

constexpr std::int64_t kServerNow = 1'700'000'000;
// The fixture's device clock starts at 1'800'000'000 s.
constexpr std::int64_t kDelay = 1'800'000'000 - kServerNow;

const char* kShow = R"(<root><Game Id="5" StartTime="{{T+0}}"><Event EventId="1" StartTime="{{T-10}}" Duration="20"/></Game></root>)";

struct JsonManagerFixture : ::testing::Test, testsupport::HostFixture {
  devserver::DevServer server;
  engine::LogCapture log;
  std::shared_ptr<game::JsonManagerApi> json;
  std::vector<RequestResult> results;

  void SetUp() override {
    server.setClock([] { return kServerNow; });
    server.setShow(kShow, kServerNow + 60);
    std::string error;
    ASSERT_TRUE(server.start(&error)) << error;
    install(std::filesystem::path(DEBUG_DOCS_DIR) / "modules/jsonManager.so", "modules/jsonManager.so");
    G().hostName = server.baseUrl();
    json = load();
    ASSERT_TRUE(json);
  }
  Globals& G() { return host->globals(); }
  engine::Loop& loop() { return host->loop(); }
  std::shared_ptr<game::JsonManagerApi> load() {
    return std::dynamic_pointer_cast<game::JsonManagerApi>(
        G().deploy->runScript("modules/jsonManager.so", BaseDir::Documents));
  }
  game::RequestCallback collect() {
    return [this](const RequestResult& res) { results.push_back(res); };
  }
  std::vector<std::string> bodies(const std::string& method) {
    std::vector<std::string> out;
    for (const auto& r : server.requests(method)) out.push_back(r.body);
    return out;
  }
  std::optional<std::string> programme() { return host->storage().read(BaseDir::Documents, "events.xml"); }
  std::size_t documentCount() { return host->storage().list(BaseDir::Documents, "")->size(); }

  // Runs one read operation by name.
  void call(const std::string& op) {
    if (op == "get_server_time") json->getServerTime(collect());
    if (op == "compare_xml_version") json->getXMLVerison(collect(), 657, 3);
    if (op == "get_poll_results") json->getPollResults(657, "12", collect());
  }
};

}  // namespace

TEST_F(JsonManagerFixture, ServerTimeSendsAnEmptyEnvelopeAndReadsTheTimeAndDelay) {
  json->getServerTime(collect());
  EXPECT_TRUE(results.empty());  // never inside the call
  loop().settle();
  ASSERT_EQ(results.size(), 1u);
  EXPECT_TRUE(results[0].result);
  EXPECT_EQ(results[0].serverTime, "1700000000");
  EXPECT_EQ(results[0].serverDelay, kDelay);
  EXPECT_FALSE(results[0].votes);
  auto sent = server.requests("get_server_time");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].httpMethod, "POST");
  EXPECT_EQ(sent[0].path, "/api.ashx");
  EXPECT_EQ(sent[0].body, R"({"header":{},"body":{}})");
}

TEST_F(JsonManagerFixture, RequestsCarryNoHeaderOfTheClientsOwn) {
  for (std::string op : {"get_server_time", "compare_xml_version", "get_poll_results"}) call(op);
  loop().settle();
  auto sent = server.requests();
  ASSERT_EQ(sent.size(), 3u);
  for (const auto& r : sent) {
    SCOPED_TRACE(r.method);
    std::vector<std::string> names;
    for (const auto& [name, value] : r.headers) {
      std::string lower = name;
      std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
      // What the server's own library adds about the peer is not on the wire.
      if (!lower.starts_with("remote_") && !lower.starts_with("local_")) names.push_back(lower);
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"accept", "content-length", "host"}));
  }
}

TEST_F(JsonManagerFixture, HeaderValuesAreJsonStringsInFieldOrder) {
  json->getPollResults(657, 0.5, collect());
  loop().settle();
  json->getPollResults("a\"b\\c\n\xC3\xA9", "007", collect());
  json->getXMLVerison(collect(), 657, 3);  // what the caller passes is not sent
  loop().settle();
  EXPECT_EQ(bodies("get_poll_results"),
            (std::vector<std::string>{R"({"header":{"game_id":"657","poll_event_id":"0.5"},"body":{}})",
                                      "{\"header\":{\"game_id\":\"a\\\"b\\\\c\\n\xC3\xA9\",\"poll_event_id\":\"007\"},"
                                      "\"body\":{}}"}));
  EXPECT_EQ(bodies("compare_xml_version"),
            std::vector<std::string>{R"({"header":{"game_id":"1","xml_version":"1"},"body":{}})"});
}

TEST_F(JsonManagerFixture, ProgrammeIsStoredAsEventsXml) {
  json->getXMLVerison(collect(), 1, 1);
  loop().settle();
  ASSERT_EQ(results.size(), 1u);
  EXPECT_TRUE(results[0].result);
  EXPECT_EQ(programme(), devserver::DevServer::renderShow(kShow, kServerNow + 60));
  EXPECT_EQ(documentCount(), 2u);  // the module and events.xml, nothing else
}

TEST_F(JsonManagerFixture, FiveTransportErrorsThenAReplySucceedAfterFiveDelays) {
  for (std::string op : {"get_server_time", "compare_xml_version", "get_poll_results"}) {
    SCOPED_TRACE(op);
    results.clear();
    server.setFault(op, {.drop = 5});
    std::int64_t start = loop().nowMs();
    call(op);
    loop().advance(4999);
    EXPECT_TRUE(results.empty());
    EXPECT_EQ(server.requests(op).size(), 5u);
    loop().advance(1);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_TRUE(results[0].result);
    EXPECT_EQ(loop().nowMs() - start, 5000);
    auto sent = bodies(op);
    ASSERT_EQ(sent.size(), 6u);
    EXPECT_EQ(std::count(sent.begin(), sent.end(), sent[0]), 6);  // each retry the same request
  }
}

TEST_F(JsonManagerFixture, SixTransportErrorsGiveUpAndTheNextRequestCountsAfresh) {
  for (std::string op : {"get_server_time", "compare_xml_version", "get_poll_results"}) {
    SCOPED_TRACE(op);
    results.clear();
    server.clearRequests();
    server.setFault(op, {.drop = 6});
    call(op);
    loop().advance(20'000);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_FALSE(results[0].result);
    EXPECT_FALSE(results[0].serverTime || results[0].serverDelay || results[0].votes);
    EXPECT_EQ(server.requests(op).size(), 6u);  // no seventh try

    server.setFault(op, {.drop = 5});
    call(op);
    loop().advance(20'000);
    ASSERT_EQ(results.size(), 2u);
    EXPECT_TRUE(results[1].result);
    EXPECT_EQ(server.requests(op).size(), 12u);
  }
}

TEST_F(JsonManagerFixture, RequestOutlivesTheInstanceThatMadeIt) {
  EXPECT_NE(load(), json);  // every load is a new instance
  server.setFault("get_server_time", {.drop = 2});
  json->getServerTime(collect());
  json.reset();
  loop().advance(3000);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_TRUE(results[0].result);
}

TEST_F(JsonManagerFixture, ProgrammeErrorStatusIsAFailedTryAndKeepsTheLastProgramme) {
  host->storage().write(BaseDir::Documents, "events.xml", "<root>last good</root>");
  server.setFault("compare_xml_version", {.status = 500});
  json->getXMLVerison(collect(), 1, 1);
  loop().advance(20'000);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_FALSE(results[0].result);
  EXPECT_EQ(server.requests("compare_xml_version").size(), 6u);
  EXPECT_EQ(programme(), "<root>last good</root>");
  EXPECT_EQ(documentCount(), 2u);  // no download left behind

  // A failed try followed by a good one replaces it.
  server.setFault("compare_xml_version", {.drop = 1});
  json->getXMLVerison(collect(), 1, 1);
  loop().settle();
  EXPECT_EQ(programme(), "<root>last good</root>");
  loop().advance(1000);
  ASSERT_EQ(results.size(), 2u);
  EXPECT_TRUE(results[1].result);
  EXPECT_EQ(programme(), devserver::DevServer::renderShow(kShow, kServerNow + 60));
}

TEST_F(JsonManagerFixture, ProgrammeThatCannotBeStoredFailsWithoutRetry) {
  std::filesystem::create_directories(dir / "docs" / "events.xml");  // in the way of the file
  json->getXMLVerison(collect(), 1, 1);
  loop().advance(10'000);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_FALSE(results[0].result);
  EXPECT_TRUE(log.contains("File does not exist!"));
  EXPECT_EQ(server.requests("compare_xml_version").size(), 1u);
}

TEST_F(JsonManagerFixture, ServerTimeNeedsTenDigitsAtCharacters38To47) {
  struct Case {
    devserver::Fault fault;
    bool result;
  };
  for (Case c : {Case{{.truncateTo = 47}, true},   // what follows the digits does not matter
                 Case{{.truncateTo = 46}, false}}) {  // too short
    SCOPED_TRACE(testing::Message() << c.fault.truncateTo << " " << c.fault.status);
    results.clear();
    server.clearRequests();
    server.setFault("get_server_time", c.fault);
    json->getServerTime(collect());
    loop().advance(10'000);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].result, c.result);
    EXPECT_EQ(results[0].serverTime.has_value(), c.result);
    if (c.result) {
      EXPECT_EQ(results[0].serverTime, "1700000000");
    }
    EXPECT_EQ(server.requests("get_server_time").size(), 1u);  // a reply ends the request
  }
}

TEST_F(JsonManagerFixture, ServerTimeErrorStatusIsAFailedTry) {
  for (int status : {400, 503}) {
    SCOPED_TRACE(status);
    results.clear();
    server.clearRequests();
    server.setFault("get_server_time", {.status = status});
    json->getServerTime(collect());
    loop().advance(4999);
    EXPECT_TRUE(results.empty());
    EXPECT_EQ(server.requests("get_server_time").size(), 5u);
    loop().advance(1);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_FALSE(results[0].result);
    EXPECT_FALSE(results[0].serverTime);
    EXPECT_EQ(server.requests("get_server_time").size(), 6u);
  }
  // An error status on a try, then a reply: the reply's time.
  server.clearFaults();
  server.setFault("get_server_time", {.status = 500});
  json->getServerTime(collect());
  loop().settle();
  server.clearFaults();
  loop().advance(1000);
  ASSERT_EQ(results.size(), 2u);
  EXPECT_TRUE(results[1].result);
  EXPECT_EQ(results[1].serverTime, "1700000000");
}

TEST_F(JsonManagerFixture, PollVotesComeFromTheStoredAnswersInReplyOrder) {
  // Three registered players answer poll 12 of game 657: "2", "2", "1".
  httplib::Client client("127.0.0.1", server.port());
  int n = 0;
  for (std::string answer : {"2", "2", "1"}) {
    std::string id = "fb" + std::to_string(++n);
    client.Post("/api.ashx?method=add_a_new_user_if_doesnt_exists_new_version",
                R"({"header":{"facebook_id":")" + id + R"(","attempt":"1","device_id":"d"},"body":{"result":"OK"}})",
                "application/json");
    client.Post("/api.ashx?method=insert_user_answer",
                R"({"header":{"game_id":"657","question_id":"12","facebook_id":")" + id +
                    R"(","device_id":"d","user_type":"1","answer":")" + answer + R"(","score":"0"},"body":{}})",
                "application/json");
  }
  json->getPollResults(657, 12, collect());
  loop().settle();
  json->getPollResults(657, 99, collect());  // nobody answered
  loop().settle();
  ASSERT_EQ(results.size(), 2u);
  ASSERT_TRUE(results[0].result);
  ASSERT_EQ(results[0].votes->size(), 2u);
  EXPECT_EQ((*results[0].votes)[0].answerId, "2");
  EXPECT_DOUBLE_EQ((*results[0].votes)[0].percentage, 66.7);
  EXPECT_EQ((*results[0].votes)[1].answerId, "1");
  EXPECT_DOUBLE_EQ((*results[0].votes)[1].percentage, 33.3);
  EXPECT_TRUE(results[1].result);
  EXPECT_TRUE(results[1].votes->empty());
}

// Reply shapes the local server never sends, from a server that answers
// every request with one fixed text.
TEST(JsonManagerReplies, PollReplyMustBeABodyArrayOfAnswerAndPercentage) {
  testsupport::CannedGameServer canned;
  testsupport::HostFixture f;
  auto json = testsupport::loadJsonManager(f, canned.baseUrl());
  struct Case {
    std::string text;
    bool result;
    std::vector<std::string> answers;
  };
  for (const Case& c : {Case{R"({"header":{},"body":[{"answer":"2","votes":3,"percentage":60},)"
                             R"({"answer":"1","votes":2,"percentage":40}]})",
                             true, {"2", "1"}},
                        Case{R"({"body":[{"answer":7,"percentage":100.0}]})", true, {"7"}},
                        Case{R"({"header":{},"body":[]})", true, {}},
                        Case{R"({"header":{},"body":{}})", false, {}},
                        Case{R"({"body":[{"answer":"1"}]})", false, {}},
                        Case{R"({"body":[{"answer":"1","percentage":"40"}]})", false, {}},
                        Case{R"({"body":[3]})", false, {}},
                        Case{R"([1,2])", false, {}},
                        Case{"<html>Server Error</html>", false, {}}}) {
    SCOPED_TRACE(c.text);
    canned.setReply(c.text);
    std::optional<RequestResult> got;
    json->getPollResults(1, 2, [&](const RequestResult& res) { got = res; });
    f.host->loop().settle();
    ASSERT_TRUE(got);
    EXPECT_EQ(got->result, c.result);
    ASSERT_EQ(got->votes.has_value(), c.result);
    std::vector<std::string> answers;
    if (got->votes)
      for (const auto& v : *got->votes) answers.push_back(v.answerId);
    EXPECT_EQ(answers, c.answers);
  }
}

namespace {

// A game server that reads each request and, once told to, closes the
// connection without a reply; until then it answers and keeps the connection
// open, so the client's pool holds one.
struct DyingServerFixture : JsonManagerFixture {
  std::atomic<bool> dying{false};
  testsupport::RawHttpServer raw{[this](const testsupport::RawHttpServer::Request& r) -> std::optional<std::string> {
    if (dying) return std::nullopt;
    std::string body = r.line.find("get_poll_results") != std::string::npos ? R"({"header":{},"body":[]})"
                       : r.line.find("compare_xml_version") != std::string::npos
                           ? "<root/>"
                           : R"({"header":{},"body":[{"server_time":"1700000000"}]})";
    return testsupport::RawHttpServer::reply(200, body);
  }};
  std::size_t sent(const std::string& method) {
    auto log = raw.requests();
    return static_cast<std::size_t>(std::count_if(log.begin(), log.end(), [&](const auto& r) {
      return r.line.find("method=" + method + " ") != std::string::npos;
    }));
  }
};

}  // namespace

TEST_F(DyingServerFixture, AReadOperationIsSentSixTimes1000MsApartThenGivesUp) {
  G().hostName = raw.url("");
  for (std::string op : {"get_server_time", "compare_xml_version", "get_poll_results"}) {
    SCOPED_TRACE(op);
    dying = false;
    results.clear();
    call(op);  // a good exchange first: its connection may stay pooled
    loop().settle();
    ASSERT_EQ(results.size(), 1u);
    ASSERT_TRUE(results[0].result);
    dying = true;
    const std::size_t before = sent(op);
    call(op);
    loop().settle();
    EXPECT_EQ(sent(op) - before, 1u);
    for (std::size_t k = 2; k <= 6; ++k) {
      loop().advance(999);
      EXPECT_EQ(sent(op) - before, k - 1) << "early";
      EXPECT_EQ(results.size(), 1u) << "gave up early";
      loop().advance(1);
      EXPECT_EQ(sent(op) - before, k);
    }
    loop().settle();
    ASSERT_EQ(results.size(), 2u);
    EXPECT_FALSE(results[1].result);
    loop().advance(10'000);
    EXPECT_EQ(sent(op) - before, 6u) << "no seventh send";
  }
}
