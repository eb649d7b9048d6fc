/*
 * Drives the scene manager on a loop with virtual time, so a timed effect can be stopped partway
 * and examined. The fixture registers three scenes whose loaders count their runs, and each scene
 * writes its phases with the time into one shared recorder. Tests go to scenes or show overlays,
 * advance the loop to a point within or past the effect, then check the order of phases, the
 * views' position and alpha, and which scene objects were kept.
 */
#include "engine/scene.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace engine;

namespace {

// The loop pointer must be set before the first event, as add reads the time through it; SetUp
// does so before registering any scene. An entry reads like "b create@0".
struct Recorder {
  std::vector<std::string> events;
  Loop* loop = nullptr;
  void add(const std::string& what) { events.push_back(what + "@" + std::to_string(loop->nowMs())); }
};

class TestScene : public Scene {
 public:
  TestScene(std::string n, Recorder& r) : n_(std::move(n)), r_(r) {}
  void create(SceneEvent&) override { r_.add(n_ + " create"); }
  void show(SceneEvent& e) override {
    r_.add(n_ + (e.phase == Phase::Will ? " show will" : " show did"));
    // Runs in both phases, and leaves the earlier value in place when there is no "n"; -1 means
    // none was ever seen.
    if (auto* p = param<int>(e.params, "n")) lastParam = *p;
  }
  void hide(SceneEvent& e) override { r_.add(n_ + (e.phase == Phase::Will ? " hide will" : " hide did")); }
  void destroy(SceneEvent&) override { r_.add(n_ + " destroy"); }
  int lastParam = -1;

 private:
  std::string n_;
  Recorder& r_;
};

struct SceneFixture : ::testing::Test {
  // Members are built in order of declaration, so the loop, transitions and stage must stand above
  // the manager that is constructed from them.
  Loop loop{std::make_shared<VirtualTime>()};
  Transitions transitions{loop};
  std::shared_ptr<Group> stage = newGroup();
  SceneManager scenes{loop, transitions, stage};
  Recorder rec;
  std::map<std::string, int> loads;

  void SetUp() override {
    rec.loop = &loop;
    // The name is captured by value because each loader runs long after this loop variable has
    // gone.
    for (std::string n : {"a", "b", "o"})
      scenes.registerScene(n, [this, n] {
        ++loads[n];
        return std::make_shared<TestScene>(n, rec);
      });
  }
};

}  // namespace

TEST_F(SceneFixture, PhasesRunInOrderAcrossATimedEffect) {
  scenes.gotoScene("a");
  // Without an effect the first change completes inside the call, so clearing here leaves only the
  // events of the second one.
  rec.events.clear();
  SceneOptions o;
  o.effect = "slideRight";
  o.time = 400;
  scenes.gotoScene("b", o);
  // The first three phases run inside gotoScene itself; both "did" phases wait for the effect to
  // end.
  EXPECT_EQ(rec.events, (std::vector<std::string>{"b create@0", "a hide will@0", "b show will@0"}));
  EXPECT_TRUE(scenes.isChanging());
  loop.advance(200);
  auto b = scenes.getScene("b");
  EXPECT_LT(b->view->x, 0);  // still coming in from the left
  EXPECT_GT(scenes.getScene("a")->view->x, 0);
  loop.advance(250);
  ASSERT_EQ(rec.events.size(), 5u);
  // Ten characters are exactly the scene and phase, as in "a hide did". The time is cut off, so
  // the test does not depend on which loop step ended the effect.
  EXPECT_EQ(rec.events[3].substr(0, 10), "a hide did");
  EXPECT_EQ(rec.events[4].substr(0, 10), "b show did");
  EXPECT_FALSE(scenes.isChanging());
  EXPECT_EQ(b->view->x, 0);
  EXPECT_FALSE(scenes.getScene("a")->view->isVisible);
  EXPECT_EQ(scenes.getSceneName("current"), "b");
  EXPECT_EQ(scenes.getSceneName("previous"), "a");
}

TEST_F(SceneFixture, EffectsMoveTheRightViews) {
  struct Case {
    const char* effect;
    double inX, inY;  // where the incoming view starts
  };
  // Each view starts one whole canvas away, 1080 across or 1920 down, on the side it comes from:
  // slideLeft enters from the right, so x starts at 1080.
  for (Case c : {Case{"fromBottom", 0, 1920}, Case{"slideDown", 0, -1920}, Case{"slideUp", 0, 1920},
                 Case{"slideLeft", 1080, 0}}) {
    SCOPED_TRACE(c.effect);
    scenes.gotoScene("a");
    loop.advance(1000);
    SceneOptions o;
    o.effect = c.effect;
    o.time = 400;
    scenes.gotoScene("b", o);
    auto v = scenes.getScene("b")->view;
    // Checked before the loop moves, so the starting offset must be set by gotoScene itself, not
    // by the first step of the transition.
    EXPECT_EQ(v->x, c.inX);
    EXPECT_EQ(v->y, c.inY);
    loop.advance(500);
    EXPECT_EQ(v->x, 0);
    EXPECT_EQ(v->y, 0);
    scenes.gotoScene("a");
    loop.advance(10);
  }
}

TEST_F(SceneFixture, FadeHidesTheOldViewBeforeTheNewOneAppears) {
  scenes.gotoScene("a");
  SceneOptions o;
  o.effect = "fade";
  o.time = 400;
  scenes.gotoScene("b", o);
  auto a = scenes.getScene("a")->view;
  auto b = scenes.getScene("b")->view;
  loop.advance(100);
  EXPECT_LT(a->alpha, 1);
  // The two fades follow one another: 100 ms in, the old view is already fading while the new one
  // has not begun. Compare the cross-fade, where both are partly visible at once.
  EXPECT_EQ(b->alpha, 0);
  loop.advance(400);
  EXPECT_EQ(b->alpha, 1);
  EXPECT_EQ(a->alpha, 1);  // reset once hidden
  EXPECT_FALSE(a->isVisible);
}

TEST_F(SceneFixture, ACrossFadeFadesBothViewsAtOnce) {
  scenes.gotoScene("a");
  SceneOptions o;
  o.effect = "crossFade";
  o.time = 400;
  scenes.gotoScene("b", o);
  auto a = scenes.getScene("a")->view;
  auto b = scenes.getScene("b")->view;
  loop.advance(200);
  EXPECT_GT(a->alpha, 0);
  EXPECT_LT(a->alpha, 1);
  EXPECT_GT(b->alpha, 0);
  EXPECT_LT(b->alpha, 1);
  EXPECT_EQ(a->x, 0);  // nothing moves
  loop.advance(250);
  EXPECT_EQ(b->alpha, 1);
  EXPECT_FALSE(a->isVisible);
}

TEST_F(SceneFixture, ParamsReachTheShowPhases) {
  SceneOptions o;
  o.params["n"] = 42;
  scenes.gotoScene("a", o);
  auto a = std::dynamic_pointer_cast<TestScene>(scenes.getScene("a"));
  EXPECT_EQ(a->lastParam, 42);
}

TEST_F(SceneFixture, SceneObjectsAreKeptAndReused) {
  scenes.gotoScene("a");
  scenes.gotoScene("b");
  scenes.gotoScene("a");
  EXPECT_EQ(loads["a"], 1);
  EXPECT_EQ(loads["b"], 1);
}

TEST_F(SceneFixture, LoadSceneWithoutViewThenRemove) {
  // The second argument loads the scene object without building its view.
  auto s = scenes.loadScene("b", true);
  ASSERT_TRUE(s);
  EXPECT_FALSE(s->view);
  EXPECT_EQ(scenes.getScene("b"), s);
  scenes.removeScene("b");
  EXPECT_FALSE(scenes.getScene("b"));
  scenes.gotoScene("b");
  // Removal discards the object, so going there runs the loader a second time.
  EXPECT_EQ(loads["b"], 2);
}

TEST_F(SceneFixture, OverlayRecycleKeepsTheSceneObjectAndDropsTheView) {
  scenes.gotoScene("a");
  SceneOptions o;
  o.isModal = true;
  scenes.showOverlay("o", o);
  EXPECT_EQ(scenes.getSceneName("overlay"), "o");
  EXPECT_TRUE(scenes.overlayIsModal());
  auto first = scenes.getScene("o");
  // With true, the object outlives the overlay but its view is dropped once the 400 ms fade is
  // over; the advance of 500 passes that point.
  scenes.hideOverlay(true, "fade", 400);
  loop.advance(500);
  EXPECT_FALSE(scenes.getSceneName("overlay"));
  EXPECT_EQ(scenes.getScene("o"), first);
  EXPECT_FALSE(first->view);
  scenes.showOverlay("o");
  // The same object is shown again with no new load, so its view has to be rebuilt for it.
  EXPECT_EQ(scenes.getScene("o"), first);
  EXPECT_EQ(loads["o"], 1);
  EXPECT_EQ(scenes.getSceneName("current"), "a");
  // Without recycling the scene object goes as well.
  scenes.hideOverlay(false);
  // No effect was given, so the removal is complete without advancing the loop.
  EXPECT_FALSE(scenes.getScene("o"));
}

TEST_F(SceneFixture, ALoaderThatThrowsLeavesTheCurrentSceneAlone) {
  scenes.registerScene("broken", []() -> std::shared_ptr<Scene> { throw std::runtime_error("no script"); });
  scenes.gotoScene("a");
  EXPECT_THROW(scenes.gotoScene("broken"), std::runtime_error);
  // The loader's exception passes through gotoScene to the caller. The old scene can stay current
  // and visible only because nothing is hidden before the new scene has loaded.
  EXPECT_EQ(scenes.getSceneName("current"), "a");
  EXPECT_TRUE(scenes.getScene("a")->view->isVisible);
}

TEST_F(SceneFixture, TheSceneOnScreenIsNotRemoved) {
  scenes.gotoScene("a");
  // Removing the current scene is ignored without an error; the same call works once another scene
  // has taken its place.
  scenes.removeScene("a");
  EXPECT_TRUE(scenes.getScene("a"));
  scenes.gotoScene("b");
  scenes.removeScene("a");
  EXPECT_FALSE(scenes.getScene("a"));
}

TEST_F(SceneFixture, GoingToTheSceneOnScreenShowsItAgainWithTheNewParams) {
  SceneOptions first;
  first.params["n"] = 1;
  scenes.gotoScene("a", first);
  rec.events.clear();
  SceneOptions second;
  second.params["n"] = 2;
  second.effect = "fade";
  second.time = 400;
  scenes.gotoScene("a", second);
  auto a = std::dynamic_pointer_cast<TestScene>(scenes.getScene("a"));
  EXPECT_EQ(a->lastParam, 2);
  // All four phases run at time 0, although a 400 ms fade was asked for: a scene cannot fade into
  // itself. There is no create or destroy, as the object and view are reused.
  EXPECT_EQ(rec.events, (std::vector<std::string>{"a hide will@0", "a hide did@0", "a show will@0", "a show did@0"}));
  EXPECT_TRUE(a->isShown());
  EXPECT_EQ(a->view->alpha, 1);
  EXPECT_EQ(loads["a"], 1);
}

TEST_F(SceneFixture, GoingBackDuringAChangeShowsTheSceneGoneBackTo) {
  for (const char* effect : {"fade", "crossFade", "slideLeft"}) {
    SCOPED_TRACE(effect);
    scenes.gotoScene("a");
    loop.advance(1000);
    SceneOptions o;
    o.effect = effect;
    o.time = 400;
    scenes.gotoScene("b", o);
    loop.advance(100);
    // At 100 of 400 ms the scene gone back to is itself still leaving. If the ending of the first
    // change took effect later, it would hide the scene that is now current; the long advance
    // gives it time to show up.
    scenes.gotoScene("a", o);  // back before the first change is over
    loop.advance(1000);
    auto a = scenes.getScene("a");
    EXPECT_FALSE(scenes.isChanging());
    EXPECT_EQ(scenes.getSceneName("current"), "a");
    EXPECT_TRUE(a->isShown());
    EXPECT_TRUE(a->view->isVisible);
    EXPECT_EQ(a->view->alpha, 1);
    EXPECT_EQ(a->view->x, 0);
    EXPECT_FALSE(scenes.getScene("b")->view->isVisible);
  }
}

TEST_F(SceneFixture, AnOverlayShownAgainWhileItFadesOutStaysVisible) {
  scenes.gotoScene("a");
  scenes.showOverlay("o");
  scenes.hideOverlay(true, "fade", 400);
  loop.advance(100);
  // The recycling hide would drop the view at the end of its fade. Showing the overlay again has
  // to call that off, or the view would be gone after the next advance.
  scenes.showOverlay("o");
  loop.advance(1000);
  auto o = scenes.getScene("o");
  EXPECT_EQ(scenes.getSceneName("overlay"), "o");
  ASSERT_TRUE(o->view);
  EXPECT_TRUE(o->view->isVisible);
  EXPECT_EQ(o->view->alpha, 1);
  EXPECT_FALSE(scenes.isChanging());
}

TEST_F(SceneFixture, RemovingAnOverlayWhileItFadesOutEndsTheChange) {
  scenes.gotoScene("a");
  scenes.showOverlay("o");
  scenes.hideOverlay(true, "fade", 400);
  loop.advance(100);
  // The scene is removed while its fade still runs, so the manager must end the change itself;
  // otherwise isChanging would stay true with nothing left to finish it.
  scenes.removeScene("o");
  loop.advance(1000);
  EXPECT_FALSE(scenes.isChanging());
  EXPECT_FALSE(scenes.getScene("o"));
}
