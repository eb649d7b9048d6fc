// The launcher's host.
#include "host.hpp"

#include <stdexcept>

#include "config.hpp"
#include "engine/log.hpp"
#include "game/modules/SceneRouter.hpp"
#include "scenes/stubs.hpp"

namespace app {

Host::Host(HostOptions options) : settings_(std::move(options.settings)) {
  loop_ = std::make_unique<engine::Loop>(options.time ? options.time : std::make_shared<engine::SystemTime>());
  storage_ = std::make_unique<engine::Storage>(options.roots);
  transitions_ = std::make_unique<engine::Transitions>(*loop_, 1000 / config::kFps);
  display_ = std::make_unique<engine::Display>(*loop_, *storage_, config::kContentWidth, config::kContentHeight);
  engine::RendererOptions screen;
  screen.width = static_cast<int>(settings_.getInt("display.windowWidth", screen.width));
  screen.height = static_cast<int>(settings_.getInt("display.windowHeight", screen.height));
  screen.fps = config::kFps;
  display_->setWindowSize(screen.width, screen.height);
  ui_ = std::make_unique<engine::NativeUi>(*loop_, *display_, *transitions_);
  makeRenderer(options.renderer, screen);
  scenes_ = std::make_unique<engine::SceneManager>(*loop_, *transitions_, display_->stage(), config::kContentWidth,
                                                   config::kContentHeight);
  G_.svc.loop = loop_.get();
  G_.svc.storage = storage_.get();
  G_.svc.settings = &settings_;
  G_.svc.transitions = transitions_.get();
  G_.svc.scenes = scenes_.get();
  G_.svc.display = display_.get();
  G_.svc.ui = ui_.get();
  G_.svc.isSimulator = settings_.getBool("device.simulator", false);
  deploy_ = std::make_shared<game::Deploy>(G_, *storage_, G_.svc.isSimulator);
  G_.deploy = deploy_;
  registerStubScenes(*scenes_, G_);
}

Host::~Host() {
  // Scene objects and modules may hold callbacks into the services: drop
  // them before the services go.
  G_ = Globals{};
  scenes_.reset();
  renderer_.reset();
  ui_.reset();
  display_.reset();
  transitions_.reset();
}

void Host::makeRenderer(std::optional<engine::RendererKind> kind, const engine::RendererOptions& screen) {
  if (!kind) {
    std::string name = settings_.getString("display.renderer", "headless");
    kind = engine::parseRendererKind(name);
    if (!kind) {
      engine::log("host: unknown renderer \"" + name + "\" in display.renderer, headless instead");
      kind = engine::RendererKind::Headless;
    }
  }
  std::string error;
  renderer_ = engine::makeRenderer(*kind, *loop_, *display_, ui_.get(), screen, &error);
  if (!renderer_) {
    engine::log("host: " + error + "; headless instead");
    renderer_ = engine::makeRenderer(engine::RendererKind::Headless, *loop_, *display_, ui_.get(), screen);
  }
}

void Host::useDebugDocs() {
  G_.IS_DEBUG = true;
  G_.ROOT_DIR = engine::BaseDir::Resource;
  G_.ROOT_PATH = "DebugDocs/";
}

void Host::loadSceneRouter() {
  auto router = std::dynamic_pointer_cast<game::SceneRouterApi>(
      G_.deploy->runScript(G_.ROOT_PATH + "modules/SceneRouter" + SCRIPT_EXT, G_.ROOT_DIR));
  if (!router) throw std::runtime_error("modules/SceneRouter returned no scene router");
  G_.SceneRouter = router;
}

}  // namespace app
