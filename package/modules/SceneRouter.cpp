// The scene router: gives each screen path one of the launcher's thirty stub
// scenes the first time it is routed to, and passes every screen change,
// overlay and look-up on to the scene manager under the stub's name.
//
// A stub reads NEXT_SCENE_NAME when the manager loads it, so the assignment
// and the load happen within one routing call. A path whose stub the manager
// does not hold (its screen script failed) has it loaded again, so the stub
// is pointed at that path once more. When the pool runs dry, a stub
// that removeScene retired (its scene gone from the manager) is used again;
// only when none is left does routing fail.
#include <deque>
#include <map>
#include <stdexcept>

#include "engine/scene.hpp"
#include "game/globals.hpp"
#include "game/modules/SceneRouter.hpp"
#include "game/script.hpp"
#include "game/stubs.hpp"

namespace {

// What the router works with; the entry point below fills it from the globals.
struct SceneRouterDeps {
  engine::SceneManager& scenes;
};

class SceneRouter final : public game::SceneRouterApi {
 public:
  explicit SceneRouter(SceneRouterDeps deps) : scenes_(deps.scenes) {
    for (int i = 1; i <= game::STUB_SCENE_COUNT; ++i) REAL_SCENES.push_back(game::stubSceneName(i));
  }

  std::optional<std::string> Next_Scene_Handler(const std::string& path) override {
    if (auto it = SCENES.find(path); it != SCENES.end()) return it->second;
    std::string stub;
    if (!REAL_SCENES.empty()) {
      stub = REAL_SCENES.front();
      REAL_SCENES.pop_front();
    } else if (!retired_.empty()) {
      stub = retired_.front();
      retired_.pop_front();
    } else {
      return std::nullopt;
    }
    SCENES[path] = stub;
    NEXT_SCENE_NAME = path;
    return stub;
  }

  void gotoScene(const std::string& path, engine::SceneOptions options) override {
    scenes_.gotoScene(prepare(path), std::move(options));
  }

  void showOverlay(const std::string& path, engine::SceneOptions options) override {
    scenes_.showOverlay(prepare(path), std::move(options));
  }

  void hideOverlay(bool recycleOnly, const std::string& effect, std::int64_t time) override {
    scenes_.hideOverlay(recycleOnly, effect, time);
  }

  std::shared_ptr<engine::Scene> getScene(const std::string& path) override {
    // A look-up is not a routing: with no stub to give, the answer is nothing.
    if (!SCENES.count(path) && REAL_SCENES.empty() && retired_.empty()) return nullptr;
    std::string name = prepare(path);
    if (!scenes_.getScene(name)) scenes_.loadScene(name, true);
    return scenes_.getScene(name);
  }

  std::optional<std::string> getSceneName(const std::string& kind) override {
    auto name = scenes_.getSceneName(kind);
    if (!name) return std::nullopt;
    for (const auto& [path, stub] : SCENES)
      if (engineName(stub) == *name) return path;
    return std::nullopt;
  }

  void removeScene(const std::string& path) override {
    auto it = SCENES.find(path);
    if (it == SCENES.end()) return;
    std::string stub = it->second;
    scenes_.removeScene(engineName(stub));
    if (scenes_.getScene(engineName(stub))) return;  // still on screen: kept
    SCENES.erase(it);
    retired_.push_back(stub);
  }

  std::deque<std::string> REAL_SCENES;
  std::map<std::string, std::string> SCENES;

 private:
  static std::string engineName(const std::string& stub) { return game::stubEngineName(stub); }

  std::string assign(const std::string& path) {
    auto stub = Next_Scene_Handler(path);
    if (!stub)
      throw std::runtime_error("SceneRouter: no free scene left for \"" + path + "\" (all " +
                               std::to_string(game::STUB_SCENE_COUNT) + " are in use)");
    return *stub;
  }

  // The stub's engine name, with NEXT_SCENE_NAME on the path whenever the
  // manager will load the stub: otherwise it would run whatever screen was
  // assigned last.
  std::string prepare(const std::string& path) {
    std::string name = engineName(assign(path));
    if (!scenes_.getScene(name)) NEXT_SCENE_NAME = path;
    return name;
  }

  engine::SceneManager& scenes_;
  // Stubs whose scene removeScene dropped; used again only once the pool is empty.
  std::deque<std::string> retired_;
};

}  // namespace

SCRIPT_MAIN(G) { return std::make_shared<SceneRouter>(SceneRouterDeps{.scenes = *G.svc.scenes}); }
