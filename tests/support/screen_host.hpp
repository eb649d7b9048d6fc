// The app started as the debug mode starts it, on virtual time: the
// bootstrap runs the string table, the sounds, the screen furniture and the
// game modules, loads the scene router and routes to the main menu. The
// resources are those of one region (its string table and pictures), so
// the real screens can be shown, touched and photographed in that region.
// Pass "display.renderer": "offscreen" (and the window's size) in the
// settings for screenshots.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/display.hpp"
#include "engine/scene.hpp"
#include "game/modules/SceneRouter.hpp"
#include "support/host_fixture.hpp"
#include "support/view_search.hpp"

namespace testsupport {

struct ScreenHost : HostFixture {
  explicit ScreenHost(const std::string& region = "IL", engine::Settings settings = {})
      : HostFixture(std::move(settings)) {
    linkResources(region);
    host->useDebugDocs();
    host->runBootstrap();
    G().REGION = region;
    loop().advance(1000);  // the main menu is in
  }

  Globals& G() { return host->globals(); }
  engine::Loop& loop() { return host->loop(); }
  engine::Display& display() { return host->display(); }

  // Routes to a screen and lets its entry effect finish (with time 0 the
  // screen is fully shown within the call, at the present moment).
  std::shared_ptr<engine::Scene> route(const std::string& path, engine::Params params = {},
                                       const std::string& effect = "crossFade", std::int64_t time = 500) {
    engine::SceneOptions o;
    o.effect = effect;
    o.time = time;
    o.params = std::move(params);
    G().SceneRouter->gotoScene(path, o);
    if (time > 0) loop().advance(time + 50);
    return G().SceneRouter->getScene(path);
  }

  // Every picture under a group whose path ends in `suffix`, in drawing order.
  static std::vector<std::shared_ptr<engine::Image>> images(const engine::Group& group, const std::string& suffix) {
    std::vector<std::shared_ptr<engine::Image>> out;
    for (const auto& c : group.children()) {
      if (auto img = std::dynamic_pointer_cast<engine::Image>(c); img && img->path.ends_with(suffix))
        out.push_back(img);
      if (auto sub = std::dynamic_pointer_cast<engine::Group>(c)) {
        auto more = images(*sub, suffix);
        out.insert(out.end(), more.begin(), more.end());
      }
    }
    return out;
  }
  // Every text under a group.
  static std::vector<std::shared_ptr<engine::Text>> texts(const engine::Group& group) {
    return testsupport::textsUnder(group);
  }
  // The group tagged "back" directly under a screen's view.
  static std::shared_ptr<engine::DisplayObject> backButton(const engine::Group& view) {
    for (const auto& c : view.children())
      if (c->tag == engine::Tag("back")) return c;
    return nullptr;
  }

 private:
  // The app's resources as the launcher has them, with the region's
  // resources package in place of the default region's pictures.
  void linkResources(const std::string& region) {
    namespace fs = std::filesystem;
    const fs::path app(APP_RESOURCES_DIR), res = dir / "res";
    fs::create_directories(res / "DebugDocs");
    for (const auto& entry : fs::directory_iterator(app))
      if (entry.path().filename() != "DebugDocs") fs::create_directory_symlink(entry.path(), res / entry.path().filename());
    for (const auto& entry : fs::directory_iterator(app / "DebugDocs"))
      if (entry.path().filename() != "pics") {
        const fs::path to = res / "DebugDocs" / entry.path().filename();
        entry.is_directory() ? fs::create_directory_symlink(entry.path(), to) : fs::create_symlink(entry.path(), to);
      }
    fs::create_directory_symlink(fs::path(RESOURCES_STAGING_DIR) / region / "pics", res / "DebugDocs/pics");
  }
};

}  // namespace testsupport
