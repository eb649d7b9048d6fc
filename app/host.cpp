// The launcher's host.
#include "host.hpp"

#include <stdexcept>

#include "config.hpp"
#include "game/modules/SceneRouter.hpp"
#include "game/modules/eventsManager.hpp"
#include "game/modules/gameManager.hpp"
#include "scenes/stubs.hpp"

namespace app {

Host::Host(HostOptions options) : settings_(std::move(options.settings)) {
  loop_ = std::make_unique<engine::Loop>(options.time ? options.time : std::make_shared<engine::SystemTime>());
  storage_ = std::make_unique<engine::Storage>(options.roots);
  http_ = engine::makeCurlHttp(*loop_, *storage_, engine::HttpOptions::fromSettings(settings_));
  audio_ = std::make_unique<engine::Audio>(*loop_, *storage_);
  device_ = std::make_unique<engine::Device>(*loop_, *storage_, settings_);
  transitions_ = std::make_unique<engine::Transitions>(*loop_, 1000 / config::kFps);
  stage_ = engine::newGroup();
  scenes_ = std::make_unique<engine::SceneManager>(*loop_, *transitions_, stage_, config::kContentWidth,
                                                   config::kContentHeight);
  G_.svc.loop = loop_.get();
  G_.svc.storage = storage_.get();
  G_.svc.http = http_.get();
  G_.svc.settings = &settings_;
  G_.svc.transitions = transitions_.get();
  G_.svc.scenes = scenes_.get();
  G_.svc.audio = audio_.get();
  G_.svc.device = device_.get();
  G_.svc.isSimulator = settings_.getBool("device.simulator", false);
  deploy_ = std::make_shared<game::Deploy>(G_, *storage_, G_.svc.isSimulator);
  G_.deploy = deploy_;
  registerStubScenes(*scenes_, G_);
}

Host::~Host() {
  // Scene objects and modules may hold callbacks into the services: drop
  // them before the services go.
  device_->clearListeners();
  G_ = Globals{};
  scenes_.reset();
  transitions_.reset();
}

void Host::useDebugDocs() {
  G_.IS_DEBUG = true;
  G_.ROOT_DIR = engine::BaseDir::Resource;
  G_.ROOT_PATH = "DebugDocs/";
}

namespace {
template <class Api>
std::shared_ptr<Api> runModule(Globals& G, const std::string& name) {
  auto module = std::dynamic_pointer_cast<Api>(
      G.deploy->runScript(G.ROOT_PATH + "modules/" + name + SCRIPT_EXT, G.ROOT_DIR));
  if (!module) throw std::runtime_error("modules/" + name + " returned no " + name);
  return module;
}
}  // namespace

void Host::loadSceneRouter() { G_.SceneRouter = runModule<game::SceneRouterApi>(G_, "SceneRouter"); }

void Host::loadGameModules() {
  G_.gameManager = runModule<game::GameManagerApi>(G_, "gameManager");
  G_.eventsManager = runModule<game::EventsManagerApi>(G_, "eventsManager");
}

}  // namespace app
