// A game on the virtual clock with the real programme module and stand-ins
// for what lies outside the game: a scene router that records every route,
// a game-server client whose requests the test answers, and an HTTP client
// whose downloads the test completes or fails.
//
// The device clock runs one hour ahead of the server's (serverDelay 3600),
// so that every conversion between the two is exercised.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "EventsManager.hpp"
#include "GameManager.hpp"
#include "engine/http.hpp"
#include "engine/log.hpp"
#include "game/modules/SceneRouter.hpp"
#include "game/screens.hpp"
#include "support/programme.hpp"
#include "support/temp_dir.hpp"

namespace gametest {

using namespace testsupport;

class CounterScene final : public engine::Scene, public game::CounterScreen {
 public:
  void UpdateCounter(int secondsLeft) override { counts.push_back(secondsLeft); }
  std::vector<int> counts;
};

struct Route {
  std::string path;
  engine::SceneOptions options;
  std::int64_t deviceMs = 0;  // device clock when routed
};

class FakeRouter final : public game::SceneRouterApi {
 public:
  explicit FakeRouter(engine::Loop& loop) : loop_(loop) {}
  void gotoScene(const std::string& path, engine::SceneOptions options) override {
    routes.push_back({path, std::move(options), loop_.deviceEpochMs()});
    current = path;
  }
  void showOverlay(const std::string&, engine::SceneOptions) override {}
  void hideOverlay(bool, const std::string&, std::int64_t) override {}
  std::shared_ptr<engine::Scene> getScene(const std::string& path) override { return scene(path); }
  std::optional<std::string> getSceneName(const std::string& kind) override {
    return kind == "current" ? current : std::nullopt;
  }
  void removeScene(const std::string&) override {}
  std::optional<std::string> Next_Scene_Handler(const std::string& path) override { return path; }

  std::shared_ptr<CounterScene> scene(const std::string& path) {
    auto& s = scenes[path];
    if (!s) s = std::make_shared<CounterScene>();
    return s;
  }
  std::vector<std::string> paths() const {
    std::vector<std::string> out;
    for (const auto& r : routes) out.push_back(r.path);
    return out;
  }

  std::vector<Route> routes;
  std::optional<std::string> current;
  std::map<std::string, std::shared_ptr<CounterScene>> scenes;

 private:
  engine::Loop& loop_;
};

class FakeJson final : public game::JsonManagerApi {
 public:
  struct Call {
    std::string method;
    game::RequestCallback callback;
    std::string first, second;  // header values as sent
  };
  void getServerTime(game::RequestCallback cb) override { calls.push_back({"get_server_time", std::move(cb), "", ""}); }
  void getXMLVerison(game::RequestCallback cb, const game::HeaderValue& gameID,
                     const game::HeaderValue& xmlVersion) override {
    calls.push_back({"compare_xml_version", std::move(cb), gameID.text(), xmlVersion.text()});
  }
  void getPollResults(const game::HeaderValue& gameID, const game::HeaderValue& pollId,
                      game::RequestCallback cb) override {
    calls.push_back({"get_poll_results", std::move(cb), gameID.text(), pollId.text()});
  }
  int pending(const std::string& method) const {
    int n = 0;
    for (const auto& c : calls) n += c.method == method;
    return n;
  }
  // Takes the oldest pending call of that method.
  Call take(const std::string& method) {
    for (auto it = calls.begin(); it != calls.end(); ++it)
      if (it->method == method) {
        Call c = std::move(*it);
        calls.erase(it);
        return c;
      }
    ADD_FAILURE() << "no pending " << method;
    return {method, [](const game::RequestResult&) {}, "", ""};
  }
  std::deque<Call> calls;
};

class FakeHttp final : public engine::Http {
 public:
  struct Download {
    engine::HttpId id;
    std::string url;
    engine::BaseDir dir;
    std::string name;
    engine::HttpListener listener;
    bool cancelled = false;
    bool done = false;
  };
  explicit FakeHttp(engine::Storage& storage) : storage_(storage) {}
  engine::HttpId request(engine::HttpRequest, engine::HttpListener) override { return ++next_; }
  engine::HttpId download(engine::HttpRequest request, engine::BaseDir dir, std::string fileName,
                          engine::HttpListener listener) override {
    downloads.push_back({++next_, request.url, dir, std::move(fileName), std::move(listener)});
    return next_;
  }
  void cancel(engine::HttpId id) override {
    for (auto& d : downloads)
      if (d.id == id) d.cancelled = true;
  }
  // Writes the file and reports the end of the exchange (as the real client
  // does: the file is in place when the listener runs).
  void complete(std::size_t i, const std::string& bytes = "\x89PNG\r\n\x1a\n....") {
    auto& d = downloads.at(i);
    ASSERT_FALSE(d.cancelled) << "completing a cancelled download";
    storage_.write(d.dir, d.name, bytes);
    finish(d, false);
  }
  void fail(std::size_t i) { finish(downloads.at(i), true); }
  // A completion that raced its cancel: reported whatever the download's state.
  void deliverLate(std::size_t i) { finish(downloads.at(i), false); }
  int running() const {
    int n = 0;
    for (const auto& d : downloads) n += !d.cancelled && !d.done;
    return n;
  }
  std::vector<Download> downloads;

 private:
  void finish(Download& d, bool error) {
    d.done = true;
    engine::HttpEvent e;
    e.isError = error;
    e.status = error ? 0 : 200;
    d.listener(e);
  }
  engine::Storage& storage_;
  engine::HttpId next_ = 0;
};

struct GameFixture : ::testing::Test {
  static constexpr std::int64_t kDelay = 3600;  // device clock minus server clock

  TempDir dir;
  std::shared_ptr<engine::VirtualTime> time = std::make_shared<engine::VirtualTime>();
  engine::Loop loop{time};
  engine::Storage storage{{dir / "res", dir / "docs", dir / "tmp"}};
  FakeHttp http{storage};
  engine::LogCapture log;
  Globals G;
  std::shared_ptr<FakeRouter> router = std::make_shared<FakeRouter>(loop);
  std::shared_ptr<FakeJson> json = std::make_shared<FakeJson>();
  std::shared_ptr<game::EventsManager> events;
  std::shared_ptr<game::GameManager> gm;
  // The server's second when the test began; programmes are built around it.
  double T = 0;

  GameFixture() {
    G.svc.loop = &loop;
    G.svc.storage = &storage;
    G.svc.http = &http;
    G.SceneRouter = router;
    gm = std::make_shared<game::GameManager>(G, json);
    Globals* g = &G;
    game::ProgrammeClock clock{
        [g] { return g->svc.loop->deviceEpochSeconds(); },
        [g] { return g->gameManager->getServerDelay(); },
        [g](int type) { return g->gameManager->getEventMinDuration(type); },
    };
    events = std::make_shared<game::EventsManager>(
        game::ProgrammeSource{&storage, engine::BaseDir::Documents, G.EVENTS_FILE_NAME}, std::move(clock));
    G.gameManager = gm;
    G.eventsManager = events;
    T = static_cast<double>(serverNow());
  }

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
    json->take("get_server_time").callback(r);
  }
  void replyProgramme(const std::string& xml) {
    storage.write(engine::BaseDir::Documents, G.EVENTS_FILE_NAME, xml);
    game::RequestResult r;
    r.result = true;
    json->take("compare_xml_version").callback(r);
  }
  void replyFailure(const std::string& method) { json->take(method).callback(game::RequestResult{}); }
  static game::RequestResult ok() {
    game::RequestResult r;
    r.result = true;
    return r;
  }
  void replyPoll(std::vector<game::VoteRecord> votes) {
    game::RequestResult r;
    r.result = true;
    r.votes = std::move(votes);
    json->take("get_poll_results").callback(r);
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
