// The scene router's operations: screen paths ("scenes/newMainMenu") onto the
// launcher's thirty stub scenes ("scenes.scene1" ...).
#pragma once

#include <optional>
#include <string>

#include "engine/object.hpp"
#include "engine/scene.hpp"

namespace game {

class SceneRouterApi : public engine::Object {
 public:
  virtual void gotoScene(const std::string& path, engine::SceneOptions options = {}) = 0;
  virtual void showOverlay(const std::string& path, engine::SceneOptions options = {}) = 0;
  virtual void hideOverlay(bool recycleOnly, const std::string& effect = "", std::int64_t time = 0) = 0;
  virtual std::shared_ptr<engine::Scene> getScene(const std::string& path) = 0;
  virtual std::optional<std::string> getSceneName(const std::string& kind) = 0;
  virtual void removeScene(const std::string& path) = 0;
  virtual std::optional<std::string> Next_Scene_Handler(const std::string& path) = 0;

  // The screen path of the most recent new assignment; read by the stubs.
  std::optional<std::string> NEXT_SCENE_NAME;
};

}  // namespace game
