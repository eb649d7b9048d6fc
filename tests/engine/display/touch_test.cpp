/*
 * Sends made-up touches to the display and checks which listeners hear them, and in what order. A
 * touch looks for the topmost object under the finger; a listener that returns true takes the
 * event, and false passes it on to the parent and then to objects below. A focus overrides that
 * search and holds until it is cleared. Listeners run inside the touch call itself, so the tests
 * read their record straight afterwards without advancing the loop. Coordinates are in canvas
 * units and name the centre of an object.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/display.hpp"
#include "engine/scene.hpp"
#include "support/display_fixture.hpp"

using namespace engine;

namespace {

// The recording listeners hold a pointer to this fixture, so they are valid only while the test
// runs. Clearing the list between steps lets each check cover only the latest touches.
struct TouchTest : ::testing::Test, testsupport::DisplayFixture {
  std::vector<std::string> seen;  // "<name> <phase>"

  // A listener that records and takes (or passes on) every phase.
  TouchListener recorder(bool take = true) {
    return [this, take](TouchEvent& e) {
      seen.push_back(e.target->name + " " + e.phaseName());
      return take;
    };
  }
  // The square reaches 50 units to each side of x, y, so a button at 500, 500 covers 450 to 550.
  // Without a parent it goes on the stage, above whatever is there already.
  std::shared_ptr<Rect> button(const std::string& name, double x, double y, Group* parent = nullptr) {
    auto r = newRect(parent ? parent : &stage(), x, y, 100, 100);
    r->name = name;
    r->touchListener = recorder();
    return r;
  }
};

}  // namespace

TEST_F(TouchTest, TheTopmostVisibleObjectUnderTheFingerGetsIt) {
  button("below", 500, 500);
  auto above = button("above", 520, 520);
  // 510, 510 lies in both squares, 450 to 550 and 470 to 570. The later one is in front and takes
  // the event, so the lower one hears nothing.
  tapAt(510, 510);
  EXPECT_EQ(seen, (std::vector<std::string>{"above began", "above ended"}));
  seen.clear();
  // Hidden objects and fully transparent ones take no touches...
  above->isVisible = false;
  tapAt(510, 510);
  above->isVisible = true;
  above->alpha = 0;
  tapAt(510, 510);
  EXPECT_EQ(seen, (std::vector<std::string>{"below began", "below ended", "below began", "below ended"}));
  seen.clear();
  // ...unless told to be hit-testable; a hidden group hides its children.
  above->isHitTestable = true;
  // The alpha is still 0 from the step before, so only the hit-testable flag can bring the touch
  // back to this object.
  tapAt(510, 510);
  EXPECT_EQ(seen.front(), "above began");
  seen.clear();
  auto g = newGroup(&stage());
  // The button itself stays visible, so the empty record shows that the parent's flag alone is
  // enough to shut it out.
  button("inHidden", 800, 800, g.get());
  g->isVisible = false;
  tapAt(800, 800);
  EXPECT_TRUE(seen.empty());
  // Outside everything: nobody.
  tapAt(50, 50);
  EXPECT_TRUE(seen.empty());
}

TEST_F(TouchTest, AGroupWithTheListenerIsTheTargetOfItsChildrensHits) {
  auto back = newGroup(&stage());
  back->name = "back";
  back->tag = "back";
  auto area = newRect(back.get(), 200, 100, 300, 150);
  area->alpha = 0.01;  // nearly invisible, still touchable
  auto pic = newRect(back.get(), 200, 100, 50, 50);
  Tag tagSeen;
  // Neither rectangle has a listener, so a hit on one of them rises to the group. The event's
  // target is then the group, not the child that was hit, which is why the name and tag read here
  // are the group's.
  back->touchListener = [&](TouchEvent& e) {
    seen.push_back(e.target->name + " " + e.phaseName());
    tagSeen = e.target->tag;
    return true;
  };
  // The area covers 50 to 350 by 25 to 175 and the picture 175 to 225 by 75 to 125. This point is
  // outside the picture, the next one inside both.
  tapAt(320, 160);  // on the touch area only
  tapAt(200, 100);  // on the picture
  EXPECT_EQ(seen, (std::vector<std::string>{"back began", "back ended", "back began", "back ended"}));
  EXPECT_EQ(tagSeen, Tag("back"));
}

TEST_F(TouchTest, AnEventNotTakenGoesToTheParentThenToObjectsBelow) {
  auto below = button("below", 500, 500);
  auto g = newGroup(&stage());
  g->name = "group";
  g->touchListener = recorder(false);
  auto top = newRect(g.get(), 500, 500, 100, 100);
  top->name = "top";
  top->touchListener = recorder(false);
  // Only the press is sent, so the record is a single walk: the hit object, then its group, then
  // the next object underneath, which takes it and ends the search.
  display.touch(TouchPhase::Began, 500, 500);
  EXPECT_EQ(seen, (std::vector<std::string>{"top began", "group began", "below began"}));
}

TEST_F(TouchTest, TheFocusKeepsTheTouchOnThePressedButton) {
  auto b2 = button("answer2", 300, 300);
  auto b4 = button("answer4", 700, 700);
  b2->touchListener = [&](TouchEvent& e) {
    seen.push_back("answer2 " + std::string(e.phaseName()));
    // From here the following phases go to this button wherever the finger is, so the move and
    // release at 700, 700 do not reach the other button.
    if (e.phase == TouchPhase::Began) display.setFocus(e.target.get());
    // The focus does not have to be dropped by the display: the listener clears it on release, and
    // the null check below depends on that.
    if (e.phase == TouchPhase::Ended) display.setFocus(nullptr);
    return true;
  };
  display.touch(TouchPhase::Began, 300, 300);
  EXPECT_EQ(display.focus(), b2.get());
  display.touch(TouchPhase::Moved, 700, 700);
  display.touch(TouchPhase::Ended, 700, 700);
  EXPECT_EQ(seen, (std::vector<std::string>{"answer2 began", "answer2 moved", "answer2 ended"}));
  EXPECT_EQ(display.focus(), nullptr);
  // Without a focus the release goes to what lies under the finger.
  seen.clear();
  // The press lands on answer4, which sets no focus, so each later phase is searched for afresh at
  // 300, 300. Clearing the focus on release is harmless here, as none is set.
  display.touch(TouchPhase::Began, 700, 700);
  display.touch(TouchPhase::Moved, 300, 300);
  display.touch(TouchPhase::Ended, 300, 300);
  EXPECT_EQ(seen, (std::vector<std::string>{"answer4 began", "answer2 moved", "answer2 ended"}));
}

TEST_F(TouchTest, ACancelledTouchReachesItsFocusOrWhatTookThePress) {
  auto a = button("a", 300, 300);
  display.touch(TouchPhase::Began, 300, 300, 1);
  display.touch(TouchPhase::Moved, 320, 320, 1);
  // No focus is set, so the cancel goes to the object that took the press. The last argument of
  // the calls above is the touch id, which ties the three phases together.
  display.cancelTouch(1);
  EXPECT_EQ(seen, (std::vector<std::string>{"a began", "a moved", "a cancelled"}));
  // With a focus elsewhere, the focus gets it; a finished touch has nothing to cancel.
  seen.clear();
  auto other = button("other", 800, 800);
  display.touch(TouchPhase::Began, 300, 300, 2);
  // Focus is kept per touch, so the id is passed here too. The cancel below is sent at a's
  // position and still goes to the other button.
  display.setFocus(other.get(), 2);
  display.touch(TouchPhase::Cancelled, 300, 300, 2);
  EXPECT_EQ(seen, (std::vector<std::string>{"a began", "other cancelled"}));
  // Touch 2 has already ended, so cancelling it again must find nothing, and the record stays at
  // two entries.
  display.cancelTouch(2);
  EXPECT_EQ(seen.size(), 2u);
}

TEST_F(TouchTest, ATouchThatStaysPutIsATap) {
  auto r = newRect(&stage(), 500, 500, 200, 200);
  int taps = 0;
  // The rectangle is captured by reference. A copy of the pointer inside its own listener would
  // make the object own itself.
  r->tapListener = [&](TapEvent& e) {
    ++taps;
    EXPECT_EQ(e.target, r);
    return true;
  };
  tapAt(500, 500);
  display.touch(TouchPhase::Began, 450, 500);
  // The finger moves 110 units but stays inside the rectangle, which covers 400 to 600. So it is
  // the distance that rules out a tap, not leaving the object.
  display.touch(TouchPhase::Moved, 560, 500);
  display.touch(TouchPhase::Ended, 560, 500);  // a swipe, not a tap
  EXPECT_EQ(taps, 1);
}

TEST_F(TouchTest, AListenerMayRemoveItsOwnObject) {
  auto r = newRect(&stage(), 500, 500, 100, 100);
  int calls = 0;
  // The removal drops this very listener while it is running, and the tree's reference with it, so
  // the display has to keep both alive until the call returns. The raw pointer avoids adding one
  // more owner.
  r->touchListener = [&calls, raw = r.get()](TouchEvent&) {
    ++calls;
    raw->removeSelf();
    return true;
  };
  std::weak_ptr<Rect> weak = r;
  r.reset();  // the tree held the last reference
  tapAt(500, 500);
  // The press removed the object, so the release of the same tap finds nothing to call.
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(weak.expired());
  EXPECT_EQ(stage().numChildren(), 0u);
}

TEST_F(TouchTest, AThrowingListenerGoesToTheErrorHandlerAndTheLoopGoesOn) {
  std::vector<std::string> errors;
  loop.setErrorHandler([&](const UncaughtError& e) {
    errors.push_back(e.errorMessage);
    return true;
  });
  auto below = button("below", 500, 500);
  auto r = newRect(&stage(), 500, 500, 100, 100);
  // The return type is spelled out because the body only throws; it would otherwise be deduced as
  // void and not fit a listener that returns bool.
  r->touchListener = [](TouchEvent&) -> bool { throw std::runtime_error("bad handler"); };
  // The exception must not escape from this call: it goes to the loop's error handler, and the
  // button underneath is not offered the event.
  display.touch(TouchPhase::Began, 500, 500);
  EXPECT_EQ(errors, (std::vector<std::string>{"bad handler"}));
  EXPECT_TRUE(seen.empty());  // the event ended at the error
  loop.advance(10);
}

TEST_F(TouchTest, AModalOverlayKeepsTouchesFromTheSceneBelow) {
  // A scene whose content is supplied by the test: create runs the given function, which fills the
  // scene's own view, so the buttons appear and vanish with the scene.
  struct S : Scene {
    std::function<void(Scene&)> build;
    void create(SceneEvent&) override {
      if (build) build(*this);
    }
  };
  SceneManager scenes(loop, transitions, display.stage());
  auto menu = std::make_shared<S>();
  menu->build = [this](Scene& s) { button("menu", 100, 1000, s.view.get()); };
  auto overlay = std::make_shared<S>();
  overlay->build = [this](Scene& s) { button("panel", 540, 960, s.view.get()); };
  // The factories return the objects made above and capture them by reference, so those locals
  // must outlive every scene change.
  scenes.registerScene("menu", [&] { return menu; });
  scenes.registerScene("overlay", [&] { return overlay; });
  scenes.gotoScene("menu");
  tapAt(100, 1000);
  SceneOptions modal;
  modal.isModal = true;
  scenes.showOverlay("overlay", modal);
  // The panel covers 490 to 590 across and is nowhere near this point. What stops the tap is the
  // modal overlay itself, and it adds nothing to the record.
  tapAt(100, 1000);  // blocked
  tapAt(540, 960);   // the overlay's own control
  scenes.hideOverlay(true);
  tapAt(100, 1000);
  EXPECT_EQ(seen, (std::vector<std::string>{"menu began", "menu ended", "panel began", "panel ended", "menu began",
                                            "menu ended"}));
}
