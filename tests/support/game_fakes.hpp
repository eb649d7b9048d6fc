// Stand-ins for what lies outside the game module, for its tests and its
// benchmark: a scene router that records every route (its screens take
// UpdateCounter), a game-server client whose requests are kept for the
// caller to answer, and the engine's fake HTTP client whose downloads the
// caller completes or fails.
#pragma once

#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/fake_http.hpp"
#include "engine/loop.hpp"
#include "engine/storage.hpp"
#include "game/modules/SceneRouter.hpp"
#include "game/modules/jsonManager.hpp"
#include "game/screens.hpp"
#include "support/json_further_ignored.hpp"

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

class FakeJson final : public JsonFurtherIgnored {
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
  // The identity-carrying operations are recorded with their values as sent.
  struct Registration {
    std::vector<std::optional<std::string>> fields;  // facebook_id .. onesignal_id
    game::DoneCallback success, failure;
  };
  struct ScoreSend {
    std::string gameID, facebookID, deviceID, questionID, answer, score;
  };
  struct HighScores {
    int scoreType = 0;
    std::vector<std::string> ids;
    game::ReplyTextCallback success;
    game::DoneCallback failure;
  };
  void addFacebookUser(const game::HeaderValue& facebook_id, const game::HeaderValue& attempt,
                       const game::HeaderValue& device_id, const game::HeaderValue& full_name,
                       const std::optional<game::HeaderValue>& email,
                       const std::optional<game::HeaderValue>& address,
                       const std::optional<game::HeaderValue>& phone,
                       const std::optional<game::HeaderValue>& onesignal_id, game::DoneCallback success,
                       game::DoneCallback failure) override {
    auto text = [](const std::optional<game::HeaderValue>& v) {
      return v ? std::optional<std::string>(v->text()) : std::nullopt;
    };
    registrations.push_back({{facebook_id.text(), attempt.text(), device_id.text(), full_name.text(),
                              text(email), text(address), text(phone), text(onesignal_id)},
                             std::move(success), std::move(failure)});
  }
  void updateUserScore(const game::HeaderValue& gameID, const game::HeaderValue& facebookID,
                       const game::HeaderValue& deviceID, const game::HeaderValue& questionID,
                       const game::HeaderValue& answer, const game::HeaderValue& score) override {
    scores.push_back({gameID.text(), facebookID.text(), deviceID.text(), questionID.text(), answer.text(), score.text()});
  }
  void getFacebookScore(int scoreType, const std::vector<std::string>& facebookFriends,
                        game::ReplyTextCallback success, game::DoneCallback failure) override {
    highScores.push_back({scoreType, facebookFriends, std::move(success), std::move(failure)});
  }
  std::deque<Registration> registrations;
  std::deque<ScoreSend> scores;
  std::deque<HighScores> highScores;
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

// The engine's fake HTTP backend with the answers the game's tests give to
// its image downloads. An answer is delivered by the loop, as a real
// transfer's would be; each helper lets the loop deliver it before it returns.
class ImageHttp final : public engine::FakeHttp {
 public:
  ImageHttp(engine::Loop& loop, const engine::Storage& storage) : FakeHttp(loop, storage), loop_(loop) {}
  // The downloads in the order started (the game makes no other exchange).
  const std::deque<Exchange>& downloads() const { return exchanges(); }
  // Answers the i-th download with its file; false when it was cancelled
  // (it is never heard of again) or answered already.
  bool complete(std::size_t i, const std::string& bytes = "\x89PNG\r\n\x1a\n....") {
    bool answered = reply(downloads().at(i).id, 200, bytes);
    loop_.settle();
    return answered;
  }
  bool fail(std::size_t i) {
    bool answered = FakeHttp::fail(downloads().at(i).id);
    loop_.settle();
    return answered;
  }
  int running() const { return waitingCount(); }

 private:
  engine::Loop& loop_;
};

}  // namespace gametest
