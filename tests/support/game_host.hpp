// The launcher's host on virtual time, running the built code package the
// way the debug mode does (scripts from DebugDocs/ of the app's resources),
// with its own documents and temporary folders; `screens` records what the
// screens are given.
#pragma once

#include <optional>
#include <string>

#include "game/StringTable.hpp"
#include "game/modules/Sounds.hpp"
#include "game/modules/Visual_Helper.hpp"
#include "support/host_fixture.hpp"
#include "support/screen_recorder.hpp"

namespace testsupport {

struct GameHost : HostFixture {
  explicit GameHost(engine::Settings settings = {}, engine::HttpBackend http = engine::HttpBackend::Curl)
      : HostFixture(std::move(settings), APP_RESOURCES_DIR, http) {
    host->useDebugDocs();
    loadSceneRouter();
  }
  ScreenRecorder screens{host->scenes(), host->loop(), [this](engine::Scene& scene) { return pathOf(scene); }};
  Globals& G() { return host->globals(); }
  // The screen path of a scene on screen or coming on (the scene manager
  // makes it current, or the overlay, before its will-show).
  std::optional<std::string> pathOf(engine::Scene& scene) {
    auto& router = G().SceneRouter;
    if (!router) return std::nullopt;
    for (const char* kind : {"current", "overlay"})
      if (auto path = router->getSceneName(kind); path && router->getScene(*path).get() == &scene) return path;
    return std::nullopt;
  }
  // The modules the screens draw and sound with, as the module start loads
  // them: the string table, the sounds and the furniture.
  void loadScreenModules() {
    auto& G = host->globals();
    G.STRINGS = std::dynamic_pointer_cast<game::StringTable>(
        G.deploy->runScript(G.ROOT_PATH + "pics/Strings" + SCRIPT_EXT, G.ROOT_DIR));
    G.SOUNDS = runModule<game::SoundsApi>("Sounds");
    G.VISUAL_HELPER = runModule<game::VisualHelperApi>("Visual_Helper");
  }
  engine::Loop& loop() { return host->loop(); }
};

}  // namespace testsupport
