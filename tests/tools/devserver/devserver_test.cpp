// The local game server as a peer: the fixed layouts the client reads, the
// show's relative times, the device binding behind registration and answers,
// and the switches that tests and the demo use.
#include "devserver/devserver.hpp"

#include <gtest/gtest.h>
#include <httplib.h>

#include <nlohmann/json.hpp>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace {

// A server with default options and a clock that stands still, so replies can be compared as whole
// strings. The client is declared after the server and is therefore destroyed before it.
struct DevServerFixture : ::testing::Test {
  devserver::DevServer server;
  std::unique_ptr<httplib::Client> client;

  void SetUp() override {
    server.setClock([] { return 1'700'000'123; });
    std::string error;
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs against a
    // server that didn't start.
    ASSERT_TRUE(server.start(&error)) << error;
    // Made only now because the port is known once the server has started.
    client = std::make_unique<httplib::Client>("127.0.0.1", server.port());
  }
  // Posts an envelope with these header fields; the reply's text.
  std::string call(const std::string& method, const nlohmann::json& header) {
    // The arguments travel in the header object; the body is always sent empty.
    nlohmann::json envelope{{"header", header}, {"body", nlohmann::json::object()}};
    auto res = client->Post(("/api.ashx?method=" + method).c_str(), envelope.dump(), "text/plain");
    // The placeholder isn't valid JSON, so result() throws on it and the test fails instead of
    // reading an empty answer.
    return res ? res->body : "(no reply)";
  }
  // For methods that answer with a single result field in the first body entry. A reply of another
  // shape throws, which GoogleTest reports as a failure.
  std::string result(const std::string& method, const nlohmann::json& header) {
    return nlohmann::json::parse(call(method, header))["body"][0]["result"];
  }
};

}  // namespace

TEST_F(DevServerFixture, ServerTimeHasItsTenDigitsAtCharacters38To47) {
  std::string reply = call("get_server_time", nlohmann::json::object());
  // The full text is compared because the position depends on it: a space or another member order
  // would move the digits.
  EXPECT_EQ(reply, R"({"header":{},"body":[{"server_time":"1700000123"}]})");
  // substr counts from 0, so offset 37 is character 38; the text before the digits is 37
  // characters long.
  EXPECT_EQ(reply.substr(37, 10), "1700000123");
}

TEST_F(DevServerFixture, ShowTimesAreRelativeToTheShowStart) {
  // With a start of 1000, T+90 gives 1090 and T-5 gives 995. A placeholder in any other form, like
  // T*1, stays as it was written.
  EXPECT_EQ(devserver::DevServer::renderShow(R"(<a S="{{T+0}}" E="{{T+90}}" B="{{T-5}}" X="{{T*1}}"/>)", 1000),
            R"(<a S="1000" E="1090" B="995" X="{{T*1}}"/>)");
  auto none = client->Post("/api.ashx?method=compare_xml_version", "{}", "text/plain");
  ASSERT_TRUE(none);
  EXPECT_EQ(none->status, 404);  // no show loaded yet
  server.setShow(R"(<Game StartTime="{{T+0}}"/>)");  // starts after the lead time (60 s)
  // 1700000123 from the fixed clock plus 60 gives 1700000183. The programme comes back as bare
  // XML, without the JSON envelope of the other methods.
  EXPECT_EQ(call("compare_xml_version", {}), R"(<Game StartTime="1700000183"/>)");
}

TEST_F(DevServerFixture, AccountsAreBoundToOneDeviceAndAnswersOnlyCountFromIt) {
  const std::string sly = "x'); DROP TABLE users; --";  // stored as text, never run
  // Attempt 1 binds the account to phone-1. The same attempt from another device is refused, and
  // only attempt 2 moves the binding.
  nlohmann::json reg{{"facebook_id", sly}, {"attempt", "1"}, {"device_id", "phone-1"}, {"full_name", "Sly"}};
  EXPECT_EQ(result("add_a_new_user_if_doesnt_exists_new_version", reg), "OK");
  reg["device_id"] = "phone-2";
  EXPECT_EQ(result("add_a_new_user_if_doesnt_exists_new_version", reg), "new device id");

  // Sent twice unchanged, before and after the move, so the device binding alone decides between
  // refusal and acceptance.
  nlohmann::json answer{{"game_id", "7"}, {"question_id", "3"}, {"facebook_id", sly}, {"device_id", "phone-2"},
                        {"user_type", "1"}, {"answer", "2"}, {"score", "150"}};
  EXPECT_EQ(result("insert_user_answer", answer), "new device id");
  reg["attempt"] = "2";  // move the account to phone-2
  EXPECT_EQ(result("add_a_new_user_if_doesnt_exists_new_version", reg), "OK");
  EXPECT_EQ(result("insert_user_answer", answer), "OK");

  // The total is 150 and not 300, so the refused answer added nothing. The unknown id "nobody"
  // gets no row.
  EXPECT_EQ(call("get_facebook_friends_highscores", {{"friends_list_type", "1"}, {"friends_list", {sly, "nobody"}}}),
            R"({"header":{},"body":[{"facebook_id":"x'); DROP TABLE users; --","full_name":"Sly","total_score":150}]})");
  // One vote, for the same reason, and one vote out of one is 100 percent.
  EXPECT_EQ(call("get_poll_results", {{"game_id", "7"}, {"poll_event_id", "3"}}),
            R"({"header":{},"body":[{"answer":"2","votes":1,"percentage":100.0}]})");
}

TEST_F(DevServerFixture, HighScoresAreTotalsOverTheLastDayWeekMonthOrAllTime) {
  std::int64_t now = 1'700'000'000;
  // The clock reads the variable by reference, so assigning to now moves the server's time without
  // another setClock.
  server.setClock([&now] { return now; });
  const std::string ann = "10000000000000001", ben = "10000000000000002", cat = "10000000000000003";
  for (const auto& [id, name] : {std::pair{ann, "Ann"}, std::pair{ben, "Ben"}, std::pair{cat, "Cat"}})
    ASSERT_EQ(result("add_a_new_user_if_doesnt_exists_new_version",
                     {{"facebook_id", id}, {"attempt", "1"}, {"device_id", "d-" + id}, {"full_name", name}}),
              "OK");
  // Sends an answer as if it had been given in the past. The age doubles as the question id, so
  // one person's answers need different ages to count as different questions.
  auto answerAt = [&](const std::string& id, std::int64_t secondsAgo, int score) {
    now = 1'700'000'000 - secondsAgo;
    ASSERT_EQ(result("insert_user_answer", {{"game_id", "7"}, {"question_id", std::to_string(secondsAgo)},
                                            {"facebook_id", id}, {"device_id", "d-" + id}, {"user_type", "1"},
                                            {"answer", "1"}, {"score", std::to_string(score)}}),
              "OK");
  };
  const std::int64_t hour = 3600, day = 24 * hour;
  // Ann has 10 within the day, 30 within the week, 70 within the month and 150 in all. Ben has 25
  // until his answer from 29 days ago lifts him to 125 in the month, so the order of the two
  // changes from period to period.
  answerAt(ann, hour, 10);
  answerAt(ann, 3 * day, 20);
  answerAt(ann, 20 * day, 40);
  answerAt(ann, 100 * day, 80);
  answerAt(ben, 2 * hour, 25);
  answerAt(ben, 29 * day, 100);
  // Back to the present: the last answer left the clock 29 days in the past, and the periods are
  // counted from it.
  now = 1'700'000'000;
  struct Case {
    const char* period;
    std::vector<std::pair<std::string, int>> rows;  // in reply order
  };
  // Rows run from the highest total down. Cat never answered but is registered, so she is listed
  // with 0.
  for (const Case& c : {Case{"1", {{ben, 25}, {ann, 10}, {cat, 0}}},
                        Case{"2", {{ann, 30}, {ben, 25}, {cat, 0}}},
                        Case{"3", {{ben, 125}, {ann, 70}, {cat, 0}}},
                        Case{"4", {{ann, 150}, {ben, 125}, {cat, 0}}}}) {
    SCOPED_TRACE(c.period);
    // The ids are asked for out of order, with Ann twice and one that was never registered.
    auto reply = nlohmann::json::parse(call("get_facebook_friends_highscores",
                                            {{"friends_list_type", c.period},
                                             {"friends_list", {cat, ann, "10000000000000009", ben, ann}}}));
    std::vector<std::pair<std::string, int>> rows;
    for (const auto& r : reply["body"]) rows.emplace_back(r["facebook_id"], r["total_score"]);
    EXPECT_EQ(rows, c.rows);  // unknown ids left out, each id once
  }
}

TEST_F(DevServerFixture, AnswerFromAnUnknownUserIsRefusedApartFromTheDeviceRefusal) {
  EXPECT_EQ(result("insert_user_answer", {{"game_id", "7"}, {"question_id", "1"}, {"facebook_id", "nobody"},
                                          {"device_id", "d"}, {"user_type", "1"}, {"answer", "1"}, {"score", "5"}}),
            "unknown user");
}

TEST_F(DevServerFixture, LogsRawBodiesAndObeysFaultSwitches) {
  // A form-typed body is logged as sent, not parsed.
  auto res = client->Post("/api.ashx?method=get_server_time", "a=1&method=x", "application/x-www-form-urlencoded");
  ASSERT_TRUE(res);
  // An ASSERT, because the next lines index the log and must not run on an empty one.
  ASSERT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(server.requests()[0].method, "get_server_time");
  EXPECT_EQ(server.requests()[0].body, "a=1&method=x");

  // Switches through the admin endpoint: one drop, then a cut error page.
  auto set = client->Post("/admin/fault", R"({"method":"get_server_time","drop":1,"status":500,"truncate":10})",
                          "application/json");
  ASSERT_TRUE(set);
  EXPECT_EQ(set->status, 200);
  // The drop is used up first: the connection ends without a reply, so the result converts to
  // false.
  EXPECT_FALSE(client->Post("/api.ashx?method=get_server_time", "{}", "text/plain"));
  // With the one drop spent, the status and the cut still apply. This time a proper HTTP reply
  // arrives, with just 10 bytes of body.
  auto cut = client->Post("/api.ashx?method=get_server_time", "{}", "text/plain");
  ASSERT_TRUE(cut);
  EXPECT_EQ(cut->status, 500);
  EXPECT_EQ(cut->body.size(), 10u);
  server.clearFaults();
  EXPECT_EQ(client->Post("/api.ashx?method=get_server_time", "{}", "text/plain")->status, 200);
}

TEST(DevServerImages, ShowsNameTheServerAndItServesTheirImagesByPlainName) {
  // The process id keeps test processes that run at the same time out of each other's folder.
  auto dir = std::filesystem::temp_directory_path() / ("devserver-images-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "banner_up.png", std::ios::binary) << "\x89PNG-bytes";
  devserver::Options o;
  o.imagesDir = dir.string();
  devserver::DevServer server(o);
  ASSERT_TRUE(server.start());
  // The second argument is the show's start, so T+1 becomes 101 with no lead time added.
  server.setShow(R"(<Img Url="{{HOST}}/images/banner_up.png" T="{{T+1}}"/>)", 100);
  httplib::Client client("127.0.0.1", server.port());
  auto programme = client.Post("/api.ashx?method=compare_xml_version", "{}", "text/plain");
  ASSERT_TRUE(programme);
  EXPECT_EQ(programme->body, "<Img Url=\"" + server.baseUrl() + "/images/banner_up.png\" T=\"101\"/>");
  auto image = client.Get("/images/banner_up.png");
  ASSERT_TRUE(image);
  EXPECT_EQ(image->status, 200);
  EXPECT_EQ(image->body, "\x89PNG-bytes");
  EXPECT_EQ(client.Get("/images/none.png")->status, 404);
  // An encoded slash doesn't make a path into another folder; it gets the same 404 as an unknown
  // name.
  EXPECT_EQ(client.Get("/images/..%2Fescape")->status, 404);
  // The server is stopped before the folder it serves from is removed.
  server.stop();
  std::filesystem::remove_all(dir);
}
