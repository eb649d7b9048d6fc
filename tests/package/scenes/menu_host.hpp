// A host for the menu screens' tests: the built code package in debug mode
// on virtual time with the fake HTTP backend, the region's string table,
// the sounds and the furniture, and in place of the session and the game
// the stand-ins below, whose callbacks the test runs itself.
#pragma once

#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/log.hpp"
#include "game/StringTable.hpp"
#include "game/modules/SceneRouter.hpp"
#include "game/modules/Sounds.hpp"
#include "game/modules/USER_Handler.hpp"
#include "game/modules/Visual_Helper.hpp"
#include "game/modules/gameManager.hpp"
#include "support/host_fixture.hpp"
#include "support/user_stand_in.hpp"
#include "support/view_search.hpp"

namespace menutest {

class FakeUser final : public testsupport::UserStandIn {
 public:
  // A request still in flight: neither callback runs until the test runs it.
  struct Call {
    std::string op;
    game::UserCallback onSuccess, onFailure;
  };
  // Answers at once and is not queued, unlike the requests below.
  void Init(game::UserCallback cb) override { cb(); }
  void LOGIN(game::UserCallback s, game::UserCallback f) override { calls.push_back({"LOGIN", s, f}); }
  void LOG_OUT(game::UserCallback s, game::UserCallback f) override { calls.push_back({"LOG_OUT", s, f}); }
  void UPDATE_USER_INFO(const game::UserRecord& r, game::UserCallback s, game::UserCallback f) override {
    // The record stays here after take() has removed the matching call.
    updates.push_back(r);
    calls.push_back({"UPDATE_USER_INFO", s, f});
  }
  void Refresh_Friends(game::UserCallback s, game::UserCallback f) override {
    calls.push_back({"Refresh_Friends", s, f});
  }

  // Takes the oldest pending call of that operation.
  std::optional<Call> take(const std::string& op) {
    // With LOG_OUT, LOGIN, LOG_OUT pending, taking LOG_OUT removes the first and leaves LOGIN,
    // LOG_OUT.
    for (auto it = calls.begin(); it != calls.end(); ++it)
      if (it->op == op) {
        // Copied before the erase, which destroys the element and invalidates the iterator; the
        // return then ends the loop before it is used again.
        Call c = *it;
        calls.erase(it);
        return c;
      }
    // An empty result also serves tests as proof that no such request was made.
    return std::nullopt;
  }
  // Changes the fields only: no callback runs and no pending LOGIN is answered. Leaving out
  // friends clears an earlier list.
  void signIn(std::string id, std::string name, std::vector<FriendInfo> friends = {}) {
    isGuest = false;
    USER_INFO.fbID = std::move(id);
    USER_INFO.full_name = std::move(name);
    USER_INFO.friends = std::move(friends);
  }
  std::deque<Call> calls;
  std::vector<game::UserRecord> updates;  // the records given to UPDATE_USER_INFO
};

class FakeGame final : public game::GameManagerApi {
 public:
  void init() override { ++inits; }
  void quit(std::optional<int>) override { ++quits; }
  void pause() override {}
  void unpause() override {}
  void onSuspend() override { ++suspends; }
  void onResume() override {
    ++resumes;
    // The count goes up first, so the hook already sees this resume included.
    if (onResumed) onResumed();
  }
  double getServerDelay() override { return 0; }
  void setServerDelay(double) override {}
  std::optional<std::string> getServerTime() override { return serverTime; }
  std::optional<double> getGameID() override { return gameID; }
  int getNumCorrectAnswers() override { return 0; }
  void setNumCorrectAnswers(int) override {}
  std::optional<double> getSyncBonus() override { return std::nullopt; }
  void setSyncBonus(std::optional<double>) override {}
  double getEventMinDuration(int) override { return 1; }
  void changeState(int) override {}
  void cancelTimers(bool) override {}
  // Empty until a test sets it, as is gameID, so by default the screens see no server time and no
  // game.
  std::optional<std::string> serverTime;
  std::optional<double> gameID;
  std::function<void()> onResumed;
  int inits = 0, quits = 0, suspends = 0, resumes = 0;
};

inline engine::Settings menuSettings(nlohmann::json more = nlohmann::json::object()) {
  nlohmann::json s = {{"social", {{"graphBase", "http://graph.test/"}}}};
  // Merges nested objects key by key: {"social": {"x": 1}} adds x and keeps graphBase, while a
  // null value removes its key.
  s.merge_patch(more);
  return engine::Settings(s);
}

struct MenuHost : testsupport::HostFixture {
  std::shared_ptr<FakeUser> user = std::make_shared<FakeUser>();
  std::shared_ptr<FakeGame> game = std::make_shared<FakeGame>();
  std::vector<std::string> errors;  // uncaught errors (routes to screens not built)

  explicit MenuHost(const std::string& region = "IL", engine::Settings settings = menuSettings(),
                    engine::HttpBackend http = engine::HttpBackend::Fake)
      : HostFixture(std::move(settings), APP_RESOURCES_DIR, http) {
    host->useDebugDocs();
    loadSceneRouter();
    auto& G = host->globals();
    // Must come before runScript() below, which loads the table from this place in the documents
    // folder.
    install(std::filesystem::path(RESOURCES_STAGING_DIR) / region / "pics/Strings.so", "tables/" + region + "/Strings.so");
    // The cast gives null if the script returns something other than a string table, and S() would
    // then dereference null.
    G.STRINGS = std::dynamic_pointer_cast<game::StringTable>(
        G.deploy->runScript("tables/" + region + "/Strings.so", engine::BaseDir::Documents));
    G.SOUNDS = runModule<game::SoundsApi>("Sounds");
    G.VISUAL_HELPER = runModule<game::VisualHelperApi>("Visual_Helper");
    G.REGION = region;
    G.USER = user;
    G.gameManager = game;
    G.TERMS_and_CONDITIONS_Link = "http://terms.test/" + region;
    // Set last, so errors raised during the setup above are not collected. The handler keeps this
    // pointer, so a MenuHost must stay where it was built and not be copied or moved.
    host->loop().setErrorHandler([this](const engine::UncaughtError& e) {
      errors.push_back(e.errorMessage);
      return true;
    });
  }
  Globals& G() { return host->globals(); }
  engine::Loop& loop() { return host->loop(); }
  engine::Display& display() { return host->display(); }
  engine::NativeUi& ui() { return host->ui(); }
  const game::StringTable& S() { return *G().STRINGS; }

  // Routes and lets the entry effect end.
  std::shared_ptr<engine::Scene> route(const std::string& path, const std::string& effect = "fromBottom") {
    engine::SceneOptions o;
    o.effect = effect;
    o.time = 400;
    G().SceneRouter->gotoScene(path, o);
    // 450 outlasts the effect's 400 by 50; a longer effect time needs a longer advance.
    loop().advance(450);
    // Looked up by path, so this does not prove that the screen was reached; current() tells that.
    return G().SceneRouter->getScene(path);
  }
  std::optional<std::string> current() { return G().SceneRouter->getSceneName("current"); }

  // A press and a release on an object, as a finger gives them.
  void tap(const engine::DisplayObject& obj) {
    press(obj);
    release(obj);
  }
  // Leaves the loop alone, so the pressed look can be checked before release().
  void press(const engine::DisplayObject& obj) {
    auto p = engine::Display::centerOf(obj);
    display().touch(engine::TouchPhase::Began, p.x, p.y);
  }
  void release(const engine::DisplayObject& obj) {
    // The centre is worked out again, since the press may have changed the object's scale.
    auto p = engine::Display::centerOf(obj);
    display().touch(engine::TouchPhase::Ended, p.x, p.y);
    loop().advance(450);
  }

  // Objects under a group: the first with that tag; every text, in drawing order.
  static std::shared_ptr<engine::DisplayObject> tagged(const engine::Group& group, const std::string& tag) {
    // Depth first: a match inside an earlier child group wins over a later direct child. The group
    // passed in is not itself tested.
    for (const auto& c : group.children()) {
      if (c->tag == engine::Tag(tag)) return c;
      if (auto sub = std::dynamic_pointer_cast<engine::Group>(c))
        if (auto hit = tagged(*sub, tag)) return hit;
    }
    return nullptr;
  }
  static std::shared_ptr<engine::Group> named(const engine::Group& group, const std::string& name) {
    for (const auto& c : group.children()) {
      // Only groups can match; another kind of object with this name is passed over.
      auto sub = std::dynamic_pointer_cast<engine::Group>(c);
      if (!sub) continue;
      if (sub->name == name) return sub;
      if (auto hit = named(*sub, name)) return hit;
    }
    return nullptr;
  }
  static std::vector<std::shared_ptr<engine::Text>> texts(const engine::Group& group) {
    return testsupport::textsUnder(group);
  }
  static std::vector<std::string> textsOf(const engine::Group& group) {
    std::vector<std::string> out;
    for (const auto& t : texts(group)) out.push_back(t->text);
    return out;
  }
};

}  // namespace menutest
