#include "demo.hpp"

#include <charconv>
#include <functional>
#include <regex>

#include "engine/display.hpp"
#include "engine/log.hpp"
#include "engine/loop.hpp"
#include "engine/scene.hpp"
#include "engine/settings.hpp"
#include "game/deploy.hpp"
#include "game/events.hpp"
#include "game/globals.hpp"
#include "game/modules/SceneRouter.hpp"
#include "game/modules/USER_Handler.hpp"
#include "game/modules/jsonManager.hpp"
#include "game/params.hpp"
#include "host.hpp"

namespace app {

namespace {

constexpr int kButtons = 4;

std::int64_t number(const std::string& text) {
  std::int64_t n = 0;
  std::from_chars(text.data(), text.data() + text.size(), n);
  return n;
}

// The touchable, visible object tagged with that number, depth first.
engine::DisplayObject* findTagged(engine::DisplayObject& obj, int tag) {
  if (!obj.isVisible) return nullptr;
  if (obj.tag.isNumber() && obj.tag.number() == tag && obj.hasTouchHandler()) return &obj;
  if (auto* group = dynamic_cast<engine::Group*>(&obj))
    for (const auto& child : group->children())
      if (auto* found = findTagged(*child, tag)) return found;
  return nullptr;
}

}  // namespace

std::optional<AutoAnswer> parseAutoAnswer(std::string_view text, std::string* error) {
  static const std::regex right(R"(right after (\d{1,7}) ms)");
  static const std::regex always(R"(always ([1-4])(?: after (\d{1,7}) ms)?)");
  const std::string s(text);
  std::smatch m;
  AutoAnswer rule;
  if (std::regex_match(s, m, right)) {
    rule.right = true;
    rule.afterMs = number(m[1]);
    return rule;
  }
  if (std::regex_match(s, m, always)) {
    rule.button = static_cast<int>(number(m[1]));
    if (m[2].matched) rule.afterMs = number(m[2]);
    return rule;
  }
  if (error)
    *error = "demo.autoAnswer \"" + s + "\" is neither \"right after N ms\" nor \"always K\" (K 1 to 4, " +
             "optionally \"after N ms\")";
  return std::nullopt;
}

AutoAnswerer::AutoAnswerer(Host& host, AutoAnswer rule) : host_(host), rule_(rule) {}

void AutoAnswerer::onWillShow(const engine::SceneEvent& event) {
  const game::EventPtr* e = game::params::event.find(event.params);
  event_ = e ? *e : nullptr;
}

void AutoAnswerer::onShown(const std::string& sceneName) {
  auto& G = host_.globals();
  ++showing_;
  if (!G.SceneRouter || G.SceneRouter->getSceneName("current") != std::optional<std::string>(kQuestionScreen)) return;
  if (host_.scenes().getSceneName("current") != std::optional<std::string>(sceneName)) return;
  host_.loop().after(rule_.afterMs, [this, life = life_.token(), sceneName, showing = showing_] {
    // Only while that showing is still the one on screen.
    if (!life || showing != showing_) return;
    if (host_.scenes().getSceneName("current") != std::optional<std::string>(sceneName)) return;
    press(sceneName, choose());
  });
}

int AutoAnswerer::choose() {
  if (!rule_.right) return rule_.button;
  const auto& e = event_;
  if (e && e->eventType == game::EVENT_TYPE_QUESTION && e->rightAnswer && *e->rightAnswer >= 1 &&
      *e->rightAnswer <= kButtons)
    return static_cast<int>(*e->rightAnswer);
  return 1;
}

bool AutoAnswerer::press(const std::string& sceneName, int button) {
  auto scene = host_.scenes().getScene(sceneName);
  engine::DisplayObject* target = scene && scene->view ? findTagged(*scene->view, button) : nullptr;
  if (!target) {
    engine::log("demo: the question screen shows no button " + std::to_string(button));
    return false;
  }
  const auto at = engine::Display::centerOf(*target);
  engine::log("demo: answering with button " + std::to_string(button));
  host_.display().touch(engine::TouchPhase::Began, at.x, at.y);
  host_.display().touch(engine::TouchPhase::Ended, at.x, at.y);
  ++answered_;
  return true;
}

bool playAsDemoPlayer(Globals& G, const engine::Settings& settings) {
  const std::string fbID = settings.getString("demo.player.fbID");
  if (fbID.empty()) return false;
  const std::string name = settings.getString("demo.player.full_name");
  std::optional<std::string> email;
  if (settings.has("demo.player.email")) email = settings.getString("demo.player.email");
  G.isGuest = false;
  G.USER_INFO.fbID = fbID;
  G.USER_INFO.full_name = name;
  G.USER_INFO.email = email.value_or("");
  if (G.USER) {
    G.USER->isGuest = false;
    G.USER->USER_INFO = game::UserRecord{fbID, name, email, std::nullopt, {}};
  }
  engine::log("demo: playing as the registered player " + fbID);
  // Bound to this device whatever it was bound to before (attempt 2).
  auto json = std::dynamic_pointer_cast<game::JsonManagerApi>(
      G.deploy->runScript(G.ROOT_PATH + "modules/jsonManager" + SCRIPT_EXT, G.ROOT_DIR));
  if (!json) {
    engine::log("demo: no game-server client; the player is not bound to this device");
    return true;
  }
  auto opt = [](const std::optional<std::string>& v) {
    return v ? std::optional<game::HeaderValue>(*v) : std::nullopt;
  };
  json->addFacebookUser(
      fbID, 2, "", name, opt(email), opt(email), std::nullopt,
      G.USER && !G.USER->oneSignalID.empty() ? std::optional<game::HeaderValue>(G.USER->oneSignalID) : std::nullopt,
      [] { engine::log("demo: the player is bound to this device"); },
      [] { engine::log("demo: the player could not be bound to this device; answers will be refused"); });
  return true;
}

}  // namespace app
