// A host on virtual time with its own folders, for tests that run scripts.
#pragma once

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "game/StringTable.hpp"
#include "game/modules/SceneRouter.hpp"
#include "game/modules/Sounds.hpp"
#include "game/modules/Visual_Helper.hpp"
#include "game/modules/eventsManager.hpp"
#include "game/modules/gameManager.hpp"
#include "host.hpp"
#include "support/temp_dir.hpp"

namespace testsupport {

inline std::filesystem::path fixtureScript(const std::string& name) {
  return std::filesystem::path(FIXTURE_SCRIPTS_DIR) / (name + ".so");
}

struct HostFixture {
  TempDir dir;
  std::shared_ptr<engine::VirtualTime> time = std::make_shared<engine::VirtualTime>();
  std::unique_ptr<app::Host> host;

  // resources: the app's resources folder (a fresh one when empty).
  explicit HostFixture(engine::Settings settings = {}, std::filesystem::path resources = {},
                       engine::HttpBackend http = engine::HttpBackend::Curl) {
    app::HostOptions o;
    o.roots = {resources.empty() ? dir / "res" : resources, dir / "docs", dir / "tmp"};
    o.settings = std::move(settings);
    // The bootstrap settles the region at every start: with no geolocation
    // service set, the device's country decides, which tests fix here.
    if (!o.settings.has("device.localeCountry")) o.settings.set("device.localeCountry", "IL");
    o.time = time;
    o.http = http;
    host = std::make_unique<app::Host>(std::move(o));
  }
  // Loads modules of the code package as the bootstrap's module start does,
  // from ROOT_PATH + "modules/" in ROOT_DIR, for tests that run modules
  // without the whole start-up.
  template <class Api>
  std::shared_ptr<Api> runModule(const std::string& name) {
    return runPackageScript<Api>("modules/" + name);
  }
  // A script of the code or resources package by its path without extension.
  template <class Api>
  std::shared_ptr<Api> runPackageScript(const std::string& path) {
    auto& G = host->globals();
    auto result = std::dynamic_pointer_cast<Api>(G.deploy->runScript(G.ROOT_PATH + path + SCRIPT_EXT, G.ROOT_DIR));
    if (!result) throw std::runtime_error(path + " returned nothing of the expected kind");
    return result;
  }
  void loadSceneRouter() { host->globals().SceneRouter = runModule<game::SceneRouterApi>("SceneRouter"); }
  // What the screens use: the string table, the sounds and the furniture.
  void loadScreenModules() {
    auto& G = host->globals();
    G.STRINGS = runPackageScript<game::StringTable>("pics/Strings");
    G.SOUNDS = runModule<game::SoundsApi>("Sounds");
    G.VISUAL_HELPER = runModule<game::VisualHelperApi>("Visual_Helper");
  }
  // gameManager first, as the module start loads them.
  void loadGameModules() {
    host->globals().gameManager = runModule<game::GameManagerApi>("gameManager");
    host->globals().eventsManager = runModule<game::EventsManagerApi>("eventsManager");
  }
  // Copies a built script to a package path in the documents folder.
  void install(const std::filesystem::path& from, const std::string& relative) {
    auto to = dir / "docs" / relative;
    std::filesystem::create_directories(to.parent_path());
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
  }
};

}  // namespace testsupport
