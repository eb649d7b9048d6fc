// Scene changes, overlays and their effects.
#include "engine/scene.hpp"

#include <stdexcept>

#include "engine/log.hpp"

namespace engine {

Scene::~Scene() = default;

SceneManager::SceneManager(Loop& loop, Transitions& transitions, std::shared_ptr<Group> stage,
                           double width, double height)
    : loop_(loop), transitions_(transitions), stage_(std::move(stage)), width_(width), height_(height) {
  // Scenes and overlays live in separate groups, so bringing a scene to the front in gotoScene
  // reorders it among the scenes and leaves the overlays alone.
  sceneLayer_ = newGroup(stage_.get());
  overlayLayer_ = newGroup(stage_.get());
}

SceneManager::~SceneManager() = default;

// Registering a name again replaces its loader only; a scene object already loaded stays in use
// until removeScene drops it.
void SceneManager::registerScene(const std::string& name, Loader loader) {
  scenes_[name].loader = std::move(loader);
}

bool SceneManager::isRegistered(const std::string& name) const { return scenes_.count(name) != 0; }

// Throws for an unknown name, where operator[] would quietly add an empty entry that isRegistered
// then reports as a scene.
SceneManager::Entry& SceneManager::entry(const std::string& name) {
  auto it = scenes_.find(name);
  if (it == scenes_.end()) throw std::runtime_error("scene manager: no scene named " + name);
  return it->second;
}

// Runs the loader on first use and returns the kept object afterwards. The entry is filled only
// after a success, so a loader that throws or returns null leaves it empty and the next call tries
// again.
std::shared_ptr<Scene> SceneManager::ensureLoaded(const std::string& name) {
  Entry& e = entry(name);
  if (!e.scene) {
    if (!e.loader) throw std::runtime_error("scene manager: scene " + name + " has no loader");
    auto scene = e.loader();
    if (!scene) throw std::runtime_error("scene manager: scene " + name + " loaded no scene object");
    scene->sceneName_ = name;
    e.scene = std::move(scene);
  }
  return e.scene;
}

// create runs once per view, with the parameters of the call that made it; later calls only move
// the view when the scene changes between the scene layer and the overlay layer.
void SceneManager::ensureView(Scene& scene, const Params& params, Group& layer) {
  if (scene.view) {
    if (scene.view->parent() != &layer) layer.insert(scene.view);
    return;
  }
  scene.view = newGroup(&layer);
  // Stays hidden until runEffect shows it, so a view made ahead of time by loadScene does not
  // appear on screen.
  scene.view->isVisible = false;
  SceneEvent ev{Phase::Will, params, scene.sceneName_};
  scene.create(ev);
}

// Does nothing without a view, so destroy is not called twice for the same one. The scene object
// itself survives and can be given a new view by ensureView.
void SceneManager::destroyView(Scene& scene) {
  if (!scene.view) return;
  SceneEvent ev{Phase::Did, {}, scene.sceneName_};
  transitions_.cancelTarget(scene.view.get());
  scene.destroy(ev);
  // Checked again because the scene's destroy may have dropped the view itself.
  if (scene.view) scene.view->removeSelf();
  scene.view.reset();
}

namespace {
// Undoes what the slides and fades leave behind. Visibility is left to the caller.
void resetView(Group& v) {
  v.x = 0;
  v.y = 0;
  v.alpha = 1;
}
}  // namespace

// Shows the incoming view and calls done when the effect is over. Either scene may be null. With
// no effect or no time, done runs before this returns, so callers must have their state ready
// before calling; otherwise it runs later, from a transition or a timer.
void SceneManager::runEffect(const std::string& effect, std::int64_t time, Scene* out, Scene* in,
                             std::function<void()> done) {
  Group* vi = in && in->view ? in->view.get() : nullptr;
  if (vi) {
    resetView(*vi);
    vi->isVisible = true;
  }
  if (effect.empty() || time <= 0) {
    done();
    return;
  }
  // Counts running effects, as several can overlap. Each one lowers it again in finish, before
  // done runs, so the scene callbacks started by done no longer see this effect as running.
  ++changing_;
  auto finish = [this, done = std::move(done)] {
    --changing_;
    done();
  };
  struct Move {
    double inX, inY, outX, outY;
  };
  // Start offset of the incoming view and end offset of the outgoing one. With a width of 320,
  // slideLeft brings the new view from x = 320 to 0 and moves the old one to -320. The "from"
  // effects leave the old view in place. An unknown name keeps the zeros: the new view stands in
  // place at once, but done still waits for the full time.
  Move m{0, 0, 0, 0};
  bool fade = false, cross = false;
  if (effect == "slideRight") m = {-width_, 0, width_, 0};
  else if (effect == "slideLeft") m = {width_, 0, -width_, 0};
  else if (effect == "slideDown") m = {0, -height_, 0, height_};
  else if (effect == "slideUp") m = {0, height_, 0, -height_};
  else if (effect == "fromBottom") m = {0, height_, 0, 0};
  else if (effect == "fromTop") m = {0, -height_, 0, 0};
  else if (effect == "fromLeft") m = {-width_, 0, 0, 0};
  else if (effect == "fromRight") m = {width_, 0, 0, 0};
  else if (effect == "fade") fade = true;
  else if (effect == "crossFade") cross = true;
  else log("scene manager: unknown effect \"" + effect + "\", shown without one");

  // Shared pointers captured by the callbacks keep the view groups alive even if a scene's view is
  // destroyed during the effect.
  auto holdIn = in ? in->view : nullptr;
  auto holdOut = out ? out->view : nullptr;
  if (fade || cross) {
    // crossFade runs both fades at once over the full time; fade runs them one after the other.
    // With time 500, the old view fades out for 250 ms and the new one then fades in for 250.
    std::int64_t half = cross ? time : time / 2;
    // Made transparent before the old view starts to fade, as gotoScene has already put the new
    // view in front of it.
    if (holdIn) holdIn->alpha = 0;
    auto fadeIn = [this, holdIn, half, finish] {
      if (!holdIn) {
        finish();
        return;
      }
      TransitionParams p;
      p.alpha = 1;
      p.time = half;
      p.onComplete = [finish](DisplayObject&) { finish(); };
      transitions_.to(holdIn, p);
    };
    if (holdOut) {
      TransitionParams p;
      p.alpha = 0;
      p.time = half;
      if (!cross) p.onComplete = [fadeIn](DisplayObject&) { fadeIn(); };
      transitions_.to(holdOut, p);
      if (cross) fadeIn();
    } else {
      fadeIn();
    }
    return;
  }
  if (holdOut && (m.outX != 0 || m.outY != 0)) {
    TransitionParams p;
    p.x = m.outX;
    p.y = m.outY;
    p.time = time;
    p.transition = easing::outQuad;
    transitions_.to(holdOut, p);
  }
  // The end of the change hangs on the incoming view's transition; with no incoming view a timer
  // of the same length takes its place, so changing_ still comes down.
  if (holdIn) {
    holdIn->x = m.inX;
    holdIn->y = m.inY;
    TransitionParams p;
    p.x = 0;
    p.y = 0;
    p.time = time;
    p.transition = easing::outQuad;
    p.onComplete = [finish](DisplayObject&) { finish(); };
    transitions_.to(holdIn, p);
  } else {
    loop_.after(time, finish);
  }
}

// The observer runs before the scene's own show and gets the same event object.
void SceneManager::showWill(Scene& scene, SceneEvent& event) {
  if (willShowObserver_) willShowObserver_(scene, event);
  scene.show(event);
}

void SceneManager::gotoScene(const std::string& name, SceneOptions options) {
  auto scene = ensureLoaded(name);  // may throw: nothing has changed yet
  // An open overlay loses its view but keeps its scene object, so going to the very scene that was
  // the overlay still works: ensureView below sees to its view.
  if (!overlay_.empty()) hideOverlay(true);
  if (name == current_ && scene->view && scene->view->isVisible && !isChanging()) {
    // Going to the scene on screen shows it again in place, with the new
    // parameters: it hides and shows without an effect, so a screen that
    // serves two events in a row gets the second one.
    scene->shown_ = false;
    SceneEvent hideWill{Phase::Will, {}, name};
    scene->hide(hideWill);
    SceneEvent hideDid{Phase::Did, {}, name};
    scene->hide(hideDid);
    SceneEvent willShow{Phase::Will, options.params, name};
    showWill(*scene, willShow);
    scene->shown_ = true;
    SceneEvent showDid{Phase::Did, options.params, name};
    scene->show(showDid);
    if (shownListener_) shownListener_(name);
    return;
  }
  // Also reached for the current scene while an effect is running; old and scene are then the same
  // object, which gets its will-hide and will-show here, and the callback below skips the
  // did-hide.
  ensureView(*scene, options.params, *sceneLayer_);

  std::shared_ptr<Scene> old;
  if (!current_.empty()) {
    auto it = scenes_.find(current_);
    if (it != scenes_.end()) old = it->second.scene;
  }
  if (old && old->view) {
    old->shown_ = false;
    SceneEvent ev{Phase::Will, {}, old->sceneName_};
    old->hide(ev);
  }
  std::string oldName = current_;
  // Set before the will-show, so a scene that asks for the current name during it gets the new
  // one.
  current_ = name;
  // The new view must cover the old one while the effect runs.
  sceneLayer_->toFront(scene->view.get());
  SceneEvent willShow{Phase::Will, options.params, name};
  showWill(*scene, willShow);

  Params params = options.params;
  runEffect(options.effect, options.time, old.get(), scene.get(), [this, old, scene, oldName, params] {
    // A later change that brought the old scene back has it on screen.
    if (old && old->view && old != scene && current_ != old->sceneName_) {
      // Example: A goes to B with an effect, and back to A before it ends. When the first effect
      // ends, current_ is A, so A is not hidden and B gets no did-show. When the second ends, B is
      // hidden and A gets its did-show. The transitions are cancelled first, or they would go on
      // changing the position and alpha reset below.
      transitions_.cancelTarget(old->view.get());
      old->view->isVisible = false;
      resetView(*old->view);
      SceneEvent ev{Phase::Did, {}, old->sceneName_};
      old->hide(ev);
    }
    // Recorded even when a later change has taken over. Going to the same scene again leaves it as
    // it was.
    if (!oldName.empty() && oldName != scene->sceneName_) previous_ = oldName;
    if (current_ != scene->sceneName_) return;  // a later change took over
    scene->shown_ = true;
    SceneEvent did{Phase::Did, params, scene->sceneName_};
    scene->show(did);
    if (shownListener_) shownListener_(scene->sceneName_);
  });
}

void SceneManager::showOverlay(const std::string& name, SceneOptions options) {
  auto scene = ensureLoaded(name);
  // overlayHideDone_ has room for a single pending hide, so that one is completed before another
  // can begin.
  endOverlayHide();  // an overlay still fading out goes first
  if (!overlay_.empty()) hideOverlay(true);
  ensureView(*scene, options.params, *overlayLayer_);
  overlay_ = name;
  overlayModal_ = options.isModal;
  if (overlayModal_) {
    // Far beyond any window: the scenes below get no touch while it stands.
    modalBlocker_ = newRect(nullptr, width_ / 2, height_ / 2, width_ * 100, height_ * 100);
    // The rectangle must not be seen but must still take touches, so it is transparent and marked
    // as hit-testable explicitly.
    modalBlocker_->fill.a = 0;
    modalBlocker_->isHitTestable = true;
    modalBlocker_->touchListener = [](TouchEvent&) { return true; };
    modalBlocker_->tapListener = [](TapEvent&) { return true; };
    // Index 0 puts it beneath the overlay's view in the same layer, so the overlay's own objects
    // still get their touches.
    overlayLayer_->insert(0, modalBlocker_);
  }
  SceneEvent will{Phase::Will, options.params, name};
  showWill(*scene, will);
  Params params = options.params;
  // No outgoing scene is passed: the scene below gets no hide and stays visible.
  runEffect(options.effect, options.time, nullptr, scene.get(), [this, scene, params] {
    // If the overlay was hidden or replaced before its effect ended, the did-show is dropped.
    if (overlay_ != scene->sceneName_) return;
    scene->shown_ = true;
    SceneEvent did{Phase::Did, params, scene->sceneName_};
    scene->show(did);
    if (shownListener_) shownListener_(scene->sceneName_);
  });
}

void SceneManager::hideOverlay(bool recycleOnly, const std::string& effect, std::int64_t time) {
  if (overlay_.empty()) return;
  auto it = scenes_.find(overlay_);
  std::string name = overlay_;
  // Cleared before any scene callback runs, so a hideOverlay called from within hide returns at
  // once. The name was copied above because it is still needed.
  overlay_.clear();
  overlayModal_ = false;
  if (modalBlocker_) {
    modalBlocker_->removeSelf();
    modalBlocker_.reset();
  }
  if (it == scenes_.end() || !it->second.scene) return;
  auto scene = it->second.scene;
  // Also a precondition of removeScene in finish, which refuses a scene whose shown_ is set.
  scene->shown_ = false;
  SceneEvent will{Phase::Will, {}, name};
  scene->hide(will);
  auto finish = [this, scene, name, recycleOnly] {
    SceneEvent did{Phase::Did, {}, name};
    scene->hide(did);
    if (overlay_ == name) return;  // shown again meanwhile
    if (recycleOnly) {
      destroyView(*scene);
    } else {
      removeScene(name);
    }
  };
  if (!effect.empty() && time > 0 && scene->view) {
    ++changing_;
    overlayHiding_ = name;
    // Kept in a member so that the hide can be ended early by showOverlay or removeScene as well
    // as by the transition's own end.
    overlayHideDone_ = [this, finish] {
      --changing_;
      finish();
    };
    TransitionParams p;
    // The direction is that of the movement, so fromLeft leaves to the right. slideLeft, fromRight
    // and any other name fall to the last case and leave to the left.
    if (effect == "fade" || effect == "crossFade") p.alpha = 0;
    else if (effect == "slideDown" || effect == "fromTop") p.y = height_;
    else if (effect == "slideUp" || effect == "fromBottom") p.y = -height_;
    else if (effect == "slideRight" || effect == "fromLeft") p.x = width_;
    else p.x = -width_;
    p.time = time;
    p.onComplete = [this](DisplayObject&) { endOverlayHide(); };
    overlayHide_ = transitions_.to(scene->view, p);
  } else {
    finish();
  }
}

// Completes a running hide at once; without one it does nothing. The callback is moved out and the
// member set to null before the call, because done can reach removeScene, which tests
// overlayHideDone_ and would otherwise come back here. This way it runs once per hide.
void SceneManager::endOverlayHide() {
  if (!overlayHideDone_) return;
  transitions_.cancel(overlayHide_);
  auto done = std::move(overlayHideDone_);
  overlayHideDone_ = nullptr;
  done();
}

// Prepares a scene ahead of its showing. The params reach create if the view is made here; a later
// gotoScene then passes its own to show but does not call create again.
std::shared_ptr<Scene> SceneManager::loadScene(const std::string& name, bool doNotLoadView, Params params) {
  auto scene = ensureLoaded(name);
  if (!doNotLoadView) ensureView(*scene, params, *sceneLayer_);
  return scene;
}

// Never loads: null stands both for an unknown name and for a scene not loaded yet.
std::shared_ptr<Scene> SceneManager::getScene(const std::string& name) const {
  auto it = scenes_.find(name);
  return it == scenes_.end() ? nullptr : it->second.scene;
}

// An unknown kind and an empty name both give nullopt.
std::optional<std::string> SceneManager::getSceneName(const std::string& kind) const {
  const std::string* n = kind == "current"    ? &current_
                         : kind == "previous" ? &previous_
                         : kind == "overlay"  ? &overlay_
                                              : nullptr;
  if (!n || n->empty()) return std::nullopt;
  return *n;
}

void SceneManager::removeScene(const std::string& name, bool shouldRecycle) {
  // Its view may be fading out as an overlay: that hide ends first.
  if (overlayHideDone_ && overlayHiding_ == name) endOverlayHide();
  auto it = scenes_.find(name);
  if (it == scenes_.end() || !it->second.scene) return;
  auto scene = it->second.scene;
  // The second test covers the current scene during its incoming effect, when its view is visible
  // but shown_ is not set yet. An outgoing scene passes both tests and can be removed during the
  // effect, which is why gotoScene's callback checks old->view.
  if (scene->shown_ || (name == current_ && scene->view && scene->view->isVisible)) {
    log("scene manager: " + name + " is on screen and is not removed");
    return;
  }
  destroyView(*scene);
  // With shouldRecycle the object stays and ensureLoaded returns it without running the loader.
  // The registration is kept either way, so the scene can be loaded again.
  if (!shouldRecycle) it->second.scene.reset();
  // Forgets the name too, so the next gotoScene has no old scene to hide and getSceneName does not
  // report a removed one.
  if (current_ == name) current_.clear();
  if (previous_ == name) previous_.clear();
}

}  // namespace engine
