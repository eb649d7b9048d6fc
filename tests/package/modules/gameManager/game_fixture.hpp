// A game on the virtual clock with the real programme module and the
// stand-ins of support/game_fakes.hpp for what lies outside the game
// (support/game_world.hpp).
//
// The device clock runs one hour ahead of the server's (serverDelay 3600),
// so that every conversion between the two is exercised.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/log.hpp"
#include "support/game_world.hpp"
#include "support/programme.hpp"

namespace gametest {

using namespace testsupport;

// The oldest pending call of that method, or a failure.
inline FakeJson::Call take(FakeJson& json, const std::string& method) {
  if (auto c = json.takeIf(method)) return std::move(*c);
  ADD_FAILURE() << "no pending " << method;
  return {method, [](const game::RequestResult&) {}, "", ""};
}

struct GameFixture : ::testing::Test, GameWorld {
  static constexpr std::int64_t kDelay = 3600;  // device clock minus server clock

  engine::LogCapture log;
  // The server's second when the test began; programmes are built around it.
  double T = 0;

  GameFixture() { T = static_cast<double>(serverNow()); }

  std::int64_t serverNow() const { return loop.deviceEpochSeconds() - kDelay; }

  // Moves the clock to `ms` after the start of that second of the server.
  void at(double serverSecond, std::int64_t ms = 0) {
    const std::int64_t target = (static_cast<std::int64_t>(serverSecond) + kDelay) * 1000 + ms;
    ASSERT_GE(target, loop.deviceEpochMs());
    loop.advance(target - loop.deviceEpochMs());
  }

  void replyServerTime() {
    game::RequestResult r;
    r.result = true;
    r.serverTime = std::to_string(serverNow());
    r.serverDelay = kDelay;
    take(*json, "get_server_time").callback(r);
  }
  void replyProgramme(const std::string& xml) {
    storage.write(engine::BaseDir::Documents, G.EVENTS_FILE_NAME, xml);
    game::RequestResult r;
    r.result = true;
    take(*json, "compare_xml_version").callback(r);
  }
  void replyFailure(const std::string& method) { take(*json, method).callback(game::RequestResult{}); }
  static game::RequestResult ok() {
    game::RequestResult r;
    r.result = true;
    return r;
  }
  void replyPoll(std::vector<game::VoteRecord> votes) {
    game::RequestResult r;
    r.result = true;
    r.votes = std::move(votes);
    take(*json, "get_poll_results").callback(r);
  }

  // init, then the server time and the programme: a game that started
  // 100 s ago unless told otherwise.
  void startGame(const std::vector<ProgrammeEvent>& evs, std::optional<double> gameStart = std::nullopt,
                 double gameId = 657) {
    gm->init();
    replyServerTime();
    replyProgramme(programmeXml(gameId, gameStart.value_or(T - 100), evs));
  }

  int state() const { return gm->currentState().value_or(-1); }
  const Route* lastRoute() const { return router->routes.empty() ? nullptr : &router->routes.back(); }
  std::string lastPath() const { return router->routes.empty() ? "" : router->routes.back().path; }
  static game::EventPtr eventParam(const Route& r, const std::string& key = "event") {
    const auto* p = engine::param<game::EventPtr>(r.options.params, key);
    return p ? *p : nullptr;
  }
  static int intParam(const Route& r, const std::string& key) {
    const auto* p = engine::param<int>(r.options.params, key);
    return p ? *p : -1000;
  }
};

}  // namespace gametest
