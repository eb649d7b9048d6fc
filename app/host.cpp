// The launcher's host.
#include "host.hpp"

#include <stdexcept>

#include "config.hpp"
#include "engine/log.hpp"
#include "game/deploy.hpp"
#include "launcher.hpp"
#include "splash.hpp"
#include "scenes/stubs.hpp"

namespace app {

// Builds the services in the order they need each other, each taking references to earlier ones,
// so a new service goes after whatever it uses. The settings are moved out of options first; from
// here on only settings_ holds them.
Host::Host(HostOptions options) : settings_(std::move(options.settings)) {
  loop_ = std::make_unique<engine::Loop>(options.time ? options.time : std::make_shared<engine::SystemTime>());
  storage_ = std::make_unique<engine::Storage>(options.roots);
  if (options.http == engine::HttpBackend::Fake) {
    auto fake = std::make_unique<engine::FakeHttp>(*loop_, *storage_);
    // Taken before the move: http_ owns the backend, and fakeHttp_ only gives access to its
    // fake-only side.
    fakeHttp_ = fake.get();
    http_ = std::move(fake);
  } else {
    http_ = engine::makeCurlHttp(*loop_, *storage_, engine::HttpOptions::fromSettings(settings_));
  }
  objectStore_ = std::make_unique<engine::ObjectStore>(*loop_, *http_, *storage_,
                                                       engine::ObjectStoreSettings::fromSettings(settings_));
  fetch_ = std::make_unique<engine::VerifiedFetch>(*objectStore_, *storage_,
                                                   engine::VerifiedFetchSettings::fromSettings(settings_));
  audio_ = std::make_unique<engine::Audio>(*loop_, *storage_);
  device_ = std::make_unique<engine::Device>(*loop_, *storage_, settings_);
  social_ = engine::makeDesktopSocial(*loop_, *http_, *storage_, engine::SocialOptions::fromSettings(settings_));
  analytics_ = std::make_unique<engine::Analytics>(engine::AnalyticsOptions::fromSettings(settings_));
  ads_ = std::make_unique<engine::StandInAds>(*loop_);
  // The device is asked for its id when push calls this, not now. The raw pointer holds because
  // the destructor resets push_ before device_.
  push_ = std::make_unique<engine::Push>(*loop_, [d = device_.get()] { return d->deviceId(); });
  // Whole milliseconds per frame: 1000 / 60 gives 16.
  transitions_ = std::make_unique<engine::Transitions>(*loop_, 1000 / config::kFps);
  display_ = std::make_unique<engine::Display>(*loop_, *storage_, config::kContentWidth, config::kContentHeight);
  engine::RendererOptions screen;
  // The renderer options' own defaults stand when the settings give no window size.
  screen.width = static_cast<int>(settings_.getInt("display.windowWidth", screen.width));
  screen.height = static_cast<int>(settings_.getInt("display.windowHeight", screen.height));
  screen.fps = config::kFps;
  display_->setWindowSize(screen.width, screen.height);
  ui_ = std::make_unique<engine::NativeUi>(*loop_, *display_, *transitions_);
  ui_->setWebFetch(engine::httpWebFetch(*http_));
  // Comes after the display and the UI, since the renderer is given both.
  makeRenderer(options.renderer, screen);
  // The window's system events are the device's: closing it is a request
  // to quit, minimising and restoring suspend and resume, Escape the back key.
  renderer_->setEventCallback([this](const engine::RendererEvent& e) {
    using T = engine::RendererEvent::Type;
    switch (e.type) {
      case T::Quit: device_->requestExit(); break;
      case T::Suspend: device_->deliverSystemEvent(engine::SystemEventType::Suspend); break;
      case T::Resume: device_->deliverSystemEvent(engine::SystemEventType::Resume); break;
      case T::Key: device_->deliverKeyEvent({engine::Device::desktopKeyName(e.keyName), e.phase}); break;
    }
  });
  scenes_ = std::make_unique<engine::SceneManager>(*loop_, *transitions_, display_->stage(), config::kContentWidth,
                                                   config::kContentHeight);
  // The globals get plain pointers and own none of the services. They are filled in before Deploy
  // and the stub scenes are given G_.
  G_.svc.loop = loop_.get();
  G_.svc.storage = storage_.get();
  G_.svc.http = http_.get();
  G_.svc.settings = &settings_;
  G_.svc.transitions = transitions_.get();
  G_.svc.scenes = scenes_.get();
  G_.svc.display = display_.get();
  G_.svc.ui = ui_.get();
  G_.svc.audio = audio_.get();
  G_.svc.device = device_.get();
  G_.svc.objectStore = objectStore_.get();
  G_.svc.social = social_.get();
  G_.svc.analytics = analytics_.get();
  G_.svc.ads = ads_.get();
  G_.svc.push = push_.get();
  G_.svc.isSimulator = settings_.getBool("device.simulator", false);
  deploy_ = std::make_shared<game::Deploy>(G_, *storage_, G_.svc.isSimulator);
  // Shared by the globals and the host, so teardown has to let go of both before the Deploy can
  // go.
  G_.deploy = deploy_;
  registerStubScenes(*scenes_, G_);
}

Host::~Host() {
  // Teardown in a fixed order; each step runs while everything it may still
  // touch lives. Modules and screens hold the services they use themselves
  // (never through `svc`), so what they cancel in their destructors (timers,
  // transfers) is still there.
  // 1. No system event reaches the app's code any more.
  device_->clearListeners();
  // 2. The app's objects: modules, router, runner, then the screens.
  launcher_.reset();
  bootstrap_.reset();
  // Lets go of what the globals hold, the modules and the router among them, and clears the svc
  // pointers while the services behind them still exist.
  G_ = Globals{};
  deploy_.reset();
  scenes_.reset();
  // 3. The display side, users before what they use.
  renderer_.reset();
  // After the renderer, which was given a pointer to the UI, and before the display and
  // transitions the UI refers to.
  ui_.reset();
  display_.reset();
  transitions_.reset();
  // 4. The core services; the loop last, with whatever work is still queued.
  push_.reset();
  ads_.reset();
  social_.reset();
  device_.reset();
  analytics_.reset();
  audio_.reset();
  // The fetch refers to the object store, and the store to HTTP, storage and the loop, so they go
  // in that order.
  fetch_.reset();
  objectStore_.reset();
  // Pointed into http_, which goes next.
  fakeHttp_ = nullptr;
  http_.reset();
  storage_.reset();
  loop_.reset();
}

// The kind from the options wins; without one the setting decides, and an unknown name there
// becomes headless. A renderer that cannot be made is replaced by a headless one.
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

// Has to be called before runBootstrap, which reads IS_DEBUG to choose between running the local
// script and starting the download.
void Host::useDebugDocs() {
  G_.IS_DEBUG = true;
  G_.ROOT_DIR = engine::BaseDir::Resource;
  G_.ROOT_PATH = game::DEBUG_DOCS_PATH;
}

void Host::runBootstrap() {
  engine::log("===================================");
  // In place before a script runs, so that the bootstrap can find the splash in the globals.
  G_.SPLASH_GROUP_and_TRANS = std::make_shared<Splash>(*display_, *transitions_);
  // The callback runs once the launcher has a verified file. What the script hands back is kept in
  // bootstrap_, which holds it until teardown.
  launcher_ = std::make_unique<Launcher>(G_, *fetch_, *ui_, *device_, [this](const std::string& name) {
    bootstrap_ = deploy_->runScript(name, engine::BaseDir::Documents);
  });
  // The launcher is made in debug mode too, but only for the bootstrap's name; start() is not
  // called, so it requests nothing.
  if (G_.IS_DEBUG) {
    engine::log("FIRST_FILE_URL = " + launcher_->bootstrapName());
    bootstrap_ = deploy_->runScript(game::DEBUG_DOCS_PATH + launcher_->bootstrapName(), engine::BaseDir::Resource);
    return;
  }
  launcher_->start();
}

}  // namespace app
