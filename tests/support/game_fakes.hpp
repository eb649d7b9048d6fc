// Stand-ins for what lies outside the game module, for its tests and its
// benchmark: a scene router that records every route (its screens take
// UpdateCounter), a game-server client whose requests are kept for the
// caller to answer, and an HTTP client whose downloads the caller completes
// or fails.
#pragma once

#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/http.hpp"
#include "engine/loop.hpp"
#include "engine/storage.hpp"
#include "game/modules/SceneRouter.hpp"
#include "game/modules/jsonManager.hpp"
#include "game/screens.hpp"

namespace gametest {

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
  std::optional<Call> takeIf(const std::string& method) {
    for (auto it = calls.begin(); it != calls.end(); ++it)
      if (it->method == method) {
        Call c = std::move(*it);
        calls.erase(it);
        return c;
      }
    return std::nullopt;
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

}  // namespace gametest
