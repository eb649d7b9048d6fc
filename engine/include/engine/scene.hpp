// The scene manager: named scenes with the phases create, show (will, did),
// hide (will, did) and destroy; scene changes with timed effects; modal
// overlays; look-up by name. A scene is registered as a loader that makes its
// scene object; loading runs synchronously inside the call that needs it.
// The manager never drops a scene object on its own: only removeScene does,
// and hideOverlay(recycleOnly) drops the view alone.
//
// A scene is "shown" in the interval [show did, hide will].
//
// Layer: scenes, on top of display and transitions.
#pragma once

#include <any>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "engine/display.hpp"
#include "engine/loop.hpp"
#include "engine/object.hpp"
#include "engine/transition.hpp"

namespace engine {

using Params = std::map<std::string, std::any>;

template <class T>
const T* param(const Params& p, const std::string& key) {
  auto it = p.find(key);
  if (it == p.end()) return nullptr;
  return std::any_cast<T>(&it->second);
}

enum class Phase { Will, Did };

struct SceneEvent {
  Phase phase = Phase::Will;
  Params params;
  std::string sceneName;
};

class SceneManager;

class Scene : public Object {
 public:
  ~Scene() override;
  // Phases; the view exists from create to destroy.
  virtual void create(SceneEvent&) {}
  virtual void show(SceneEvent&) {}
  virtual void hide(SceneEvent&) {}
  virtual void destroy(SceneEvent&) {}

  std::shared_ptr<Group> view;
  const std::string& sceneName() const { return sceneName_; }
  bool isShown() const { return shown_; }

 private:
  friend class SceneManager;
  std::string sceneName_;
  bool shown_ = false;
};

struct SceneOptions {
  std::string effect;  // "fade", "crossFade", "fromBottom", "slideRight", ... ; "" = none
  std::int64_t time = 500;
  Params params;
  bool isModal = false;  // overlays only
};

class SceneManager {
 public:
  using Loader = std::function<std::shared_ptr<Scene>()>;

  // stage: the group that holds every scene's view; overlays go above scenes.
  SceneManager(Loop& loop, Transitions& transitions, std::shared_ptr<Group> stage,
               double width = 1080, double height = 1920);
  ~SceneManager();

  void registerScene(const std::string& name, Loader loader);
  bool isRegistered(const std::string& name) const;

  // Loading a scene that is not held runs its loader inside this call; a
  // loader that throws leaves everything as it was and the error goes on to
  // the caller.
  void gotoScene(const std::string& name, SceneOptions options = {});
  void showOverlay(const std::string& name, SceneOptions options = {});
  void hideOverlay(bool recycleOnly = false, const std::string& effect = "", std::int64_t time = 500);

  // Loads the scene object (and, unless doNotLoadView, builds its view).
  std::shared_ptr<Scene> loadScene(const std::string& name, bool doNotLoadView = true, Params params = {});
  std::shared_ptr<Scene> getScene(const std::string& name) const;
  // kind: "current", "previous" or "overlay".
  std::optional<std::string> getSceneName(const std::string& kind) const;
  // Drops the view (destroy) and, unless shouldRecycle, the scene object too.
  void removeScene(const std::string& name, bool shouldRecycle = false);

  bool isChanging() const { return changing_ > 0; }
  bool overlayIsModal() const { return overlayModal_; }
  Group& stage() { return *stage_; }
  // Called after every completed change with the name of the scene shown
  // (screenshots, tests).
  void setShownListener(std::function<void(const std::string&)> fn) { shownListener_ = std::move(fn); }
  // Called with each scene just before its show (will) phase runs, with the
  // event it is given (tests record there what was shown, and with what).
  using WillShowObserver = std::function<void(Scene&, const SceneEvent&)>;
  void setWillShowObserver(WillShowObserver fn) { willShowObserver_ = std::move(fn); }

 private:
  struct Entry {
    Loader loader;
    std::shared_ptr<Scene> scene;
  };
  Entry& entry(const std::string& name);
  std::shared_ptr<Scene> ensureLoaded(const std::string& name);
  void ensureView(Scene& scene, const Params& params, Group& layer);
  void destroyView(Scene& scene);
  // Cuts short an overlay's hide effect: its hide did and drop run now.
  void endOverlayHide();
  void runEffect(const std::string& effect, std::int64_t time, Scene* out, Scene* in,
                 std::function<void()> done);

  Loop& loop_;
  Transitions& transitions_;
  std::shared_ptr<Group> stage_;
  std::shared_ptr<Group> sceneLayer_;
  std::shared_ptr<Group> overlayLayer_;
  double width_, height_;
  std::map<std::string, Entry> scenes_;
  std::string current_, previous_, overlay_;
  bool overlayModal_ = false;
  // Under a modal overlay: takes every touch that the overlay does not.
  std::shared_ptr<Rect> modalBlocker_;
  int changing_ = 0;
  std::function<void(const std::string&)> shownListener_;
  WillShowObserver willShowObserver_;
  void showWill(Scene& scene, SceneEvent& event);
  // The overlay hide effect in progress and what ends it.
  TransitionId overlayHide_ = 0;
  std::string overlayHiding_;
  std::function<void()> overlayHideDone_;
};

}  // namespace engine
