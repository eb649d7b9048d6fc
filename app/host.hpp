// The launcher's host: owns the engine's services and the globals for one
// run, wires the script runner and the stub scenes. The launcher's main makes
// one; tests make as many as they like, each with its own roots and clock.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>

#include "engine/ads.hpp"
#include "engine/analytics.hpp"
#include "engine/audio.hpp"
#include "engine/device.hpp"
#include "engine/display.hpp"
#include "engine/fake_http.hpp"
#include "engine/http.hpp"
#include "engine/loop.hpp"
#include "engine/objectstore.hpp"
#include "engine/push.hpp"
#include "engine/render.hpp"
#include "engine/scene.hpp"
#include "engine/settings.hpp"
#include "engine/social.hpp"
#include "engine/storage.hpp"
#include "engine/transition.hpp"
#include "engine/ui.hpp"
#include "engine/verified_fetch.hpp"
#include "game/globals.hpp"
#include "plugin/deploy.hpp"

namespace app {
class Launcher;
}

namespace app {

struct HostOptions {
  engine::StorageRoots roots;
  engine::Settings settings;
  std::shared_ptr<engine::TimeSource> time;  // system time when unset
  // Unset: the setting "display.renderer" ("window", "offscreen",
  // "headless"), else headless. A renderer that cannot start falls back to
  // headless, logged.
  std::optional<engine::RendererKind> renderer;
  // Fake: the engine's fake HTTP backend (engine/fake_http.hpp), reached
  // through fakeHttp(); no request leaves the process.
  engine::HttpBackend http = engine::HttpBackend::Curl;
};

class Host {
 public:
  explicit Host(HostOptions options);
  ~Host();

  engine::Loop& loop() { return *loop_; }
  engine::Storage& storage() { return *storage_; }
  engine::Http& http() { return *http_; }
  // The fake backend when HostOptions chose it, else nullptr.
  engine::FakeHttp* fakeHttp() { return fakeHttp_; }
  engine::SceneManager& scenes() { return *scenes_; }
  engine::Transitions& transitions() { return *transitions_; }
  engine::Display& display() { return *display_; }
  engine::NativeUi& ui() { return *ui_; }
  engine::Renderer& renderer() { return *renderer_; }
  engine::Audio& audio() { return *audio_; }
  engine::Device& device() { return *device_; }
  engine::Social& social() { return *social_; }
  engine::Analytics& analytics() { return *analytics_; }
  engine::Push& push() { return *push_; }
  // The advertising client: the stand-in, which loads no ad unless told to.
  engine::StandInAds& ads() { return *ads_; }
  const engine::Settings& settings() const { return settings_; }
  Globals& globals() { return G_; }
  game::Deploy& deploy() { return *deploy_; }
  engine::Group& stage() { return *display_->stage(); }
  // The bucket ("storage.*" settings) and the fetch of signed objects.
  engine::ObjectStore& objectStore() { return *objectStore_; }
  engine::VerifiedFetch& verifiedFetch() { return *fetch_; }
  // The launcher's download chain, once runBootstrap has started it.
  Launcher* launcher() { return launcher_.get(); }

  // Debug mode (IS_DEBUG): scripts run from "DebugDocs/" of the app's
  // resources, as the bootstrap sets it up when it is loaded in this mode.
  void useDebugDocs();
  // Shows the splash and runs the bootstrap "Globals_" + APP_VERSION, which
  // settles the region, brings the packages up to date, loads the modules
  // and routes the first scene. In a release it is first fetched from the
  // bucket and verified (launcher.hpp); in debug mode it runs from
  // DebugDocs/ of the app's resources.
  void runBootstrap();

 private:
  void makeRenderer(std::optional<engine::RendererKind> kind, const engine::RendererOptions& screen);

  engine::Settings settings_;
  std::unique_ptr<engine::Loop> loop_;
  std::unique_ptr<engine::Storage> storage_;
  std::unique_ptr<engine::Http> http_;
  engine::FakeHttp* fakeHttp_ = nullptr;  // http_, when it is the fake
  std::unique_ptr<engine::ObjectStore> objectStore_;
  std::unique_ptr<engine::VerifiedFetch> fetch_;
  std::unique_ptr<engine::Audio> audio_;
  std::unique_ptr<engine::Device> device_;
  std::unique_ptr<engine::Social> social_;
  std::unique_ptr<engine::Analytics> analytics_;
  std::unique_ptr<engine::Push> push_;
  std::unique_ptr<engine::StandInAds> ads_;
  std::unique_ptr<engine::Transitions> transitions_;
  std::unique_ptr<engine::Display> display_;
  std::unique_ptr<engine::NativeUi> ui_;
  std::unique_ptr<engine::Renderer> renderer_;
  std::unique_ptr<engine::SceneManager> scenes_;
  Globals G_;
  std::shared_ptr<game::Deploy> deploy_;
  std::unique_ptr<Launcher> launcher_;
  std::shared_ptr<engine::Object> bootstrap_;  // what the bootstrap handed back
};

}  // namespace app
