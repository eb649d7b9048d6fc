/*
 * Checks the easing equations as plain functions, then the transitions that apply them to display
 * objects over time. A transition is started with a target and a set of goals, moves as the
 * virtual clock is advanced in milliseconds, and calls its completion at the end. The tests
 * advance the clock by chosen amounts, so positions part way and after the end can be checked
 * without real waiting. Callbacks capture locals by reference, so those locals have to outlive the
 * transitions that use them.
 */
#include "engine/transition.hpp"

#include <gtest/gtest.h>

#include "support/display_fixture.hpp"

using namespace engine;

namespace {
struct TransitionTest : ::testing::Test, testsupport::DisplayFixture {};
}  // namespace

TEST(Easing, EveryEquationStartsAtTheStartAndEndsAtTheGoal) {
  std::vector<std::string> names{"linear"};
  // Each family is combined with four kinds, the kind first, as in "inOutQuad". With linear that
  // makes 41 names.
  for (const char* family : {"Sine", "Quad", "Cubic", "Quart", "Quint", "Expo", "Circ", "Back", "Elastic", "Bounce"})
    for (const char* kind : {"in", "out", "inOut", "outIn"}) names.push_back(std::string(kind) + family);
  for (const auto& n : names) {
    SCOPED_TRACE(n);
    Easing e = easing::byName(n);
    ASSERT_NE(e, nullptr);
    // The arguments are elapsed time, duration, start value and change, not end value: starting at
    // 10 with a change of 50 ends at 60.
    EXPECT_NEAR(e(0, 400, 10, 50), 10, 1e-9);
    EXPECT_NEAR(e(400, 400, 10, 50), 60, 1e-9);
    // A duration of zero would otherwise divide by zero, so it needs its own answer.
    EXPECT_NEAR(e(0, 0, 10, 50), 60, 1e-9);  // no time: at the goal
  }
  EXPECT_EQ(easing::byName("inQuad"), &easing::inQuad);
  EXPECT_EQ(easing::byName("nope"), nullptr);
  // Shapes: ease-in lags, ease-out leads, elastic and back overshoot.
  EXPECT_LT(easing::inQuad(100, 400, 0, 1), 0.25);
  EXPECT_GT(easing::outQuad(100, 400, 0, 1), 0.25);
  EXPECT_NEAR(easing::inOutQuad(200, 400, 0, 1), 0.5, 1e-9);
  EXPECT_NEAR(easing::outInExpo(200, 400, 0, 1), 0.5, 1e-9);
  double peak = 0;
  // The overshoot lies somewhere inside the span, so the curve is sampled every 5 ms for its
  // highest point instead of at one guessed time.
  for (int t = 0; t <= 400; t += 5) peak = std::max(peak, easing::outElastic(t, 400, 0, 1));
  EXPECT_GT(peak, 1);
  EXPECT_LT(easing::inBack(50, 400, 0, 1), 0);
}

TEST_F(TransitionTest, MovesEveryPropertyWithDelayAndCompletesOnce) {
  auto r = newRect(&stage(), 0, 0, 10, 10);
  int done = 0;
  TransitionParams p;
  p.x = 100;
  p.y = 200;
  p.xScale = -1;
  p.rotation = 360;
  p.alpha = 0.5;
  p.time = 400;
  p.delay = 100;
  p.onComplete = [&](DisplayObject& o) {
    ++done;
    EXPECT_EQ(&o, r.get());
  };
  transitions.to(r, p);
  loop.advance(90);
  EXPECT_EQ(r->x, 0);  // still waiting
  // This makes 300 ms in all. The delay takes 100 of them, so the motion is half-way through its
  // 400.
  loop.advance(210);
  EXPECT_GT(r->x, 0);
  EXPECT_LT(r->x, 100);
  loop.advance(300);
  // The clock is now at 600, past the end at 500. The comparison is exact, so the last step must
  // land on the goal itself and not on a rounded value near it.
  EXPECT_EQ(r->x, 100);
  EXPECT_EQ(r->y, 200);
  EXPECT_EQ(r->xScale, -1);
  EXPECT_EQ(r->rotation, 360);
  EXPECT_EQ(r->alpha, 0.5);
  EXPECT_EQ(done, 1);
  EXPECT_EQ(transitions.count(), 0u);
  EXPECT_EQ(loop.activeTimerCount(), 0u);  // no stepping while nothing runs
}

TEST_F(TransitionTest, ACancelledTransitionStopsWhereItIsAndNeverCompletes) {
  // One way to cancel. Each ignores the arguments it does not need, so the same body can try all
  // three.
  struct Way {
    const char* name;
    std::function<void(Transitions&, TransitionId, DisplayObject*)> cancel;
  };
  for (const Way& way : {Way{"handle", [](Transitions& t, TransitionId id, DisplayObject*) { t.cancel(id); }},
                         Way{"target", [](Transitions& t, TransitionId, DisplayObject* o) { t.cancelTarget(o); }},
                         Way{"tag", [](Transitions& t, TransitionId, DisplayObject*) { t.cancelTag("heartbeat"); }}}) {
    SCOPED_TRACE(way.name);
    auto r = newRect(&stage(), 0, 0, 10, 10);
    auto bystander = newRect(&stage(), 0, 0, 10, 10);
    int done = 0, otherDone = 0;
    TransitionParams p;
    p.x = 100;
    p.time = 400;
    p.tag = "heartbeat";
    p.onComplete = [&](DisplayObject&) { ++done; };
    TransitionId id = transitions.to(r, p);
    // The second transition has another target and no tag, so none of the three ways may touch it.
    // Its completion shows that the cancel was not too broad.
    TransitionParams q;
    q.y = 50;
    q.time = 400;
    q.onComplete = [&](DisplayObject&) { ++otherDone; };
    transitions.to(bystander, q);
    loop.advance(200);
    double where = r->x;
    way.cancel(transitions, id, r.get());
    EXPECT_FALSE(transitions.isRunning(id));
    loop.advance(1000);
    // The object stays at its half-way value: cancelling neither jumps to the goal nor returns to
    // the start.
    EXPECT_EQ(r->x, where);
    EXPECT_EQ(done, 0);
    EXPECT_EQ(otherDone, 1);
  }
}

TEST_F(TransitionTest, ACompletionCanChainTheNextStepAndCancellingTheChainEndsIt) {
  auto shape = newRect(&stage(), 0, 0, 10, 10);
  int beats = 0;
  // A named std::function, because the inner completion has to call it again to start the next
  // beat.
  std::function<void()> beat = [&] {
    TransitionParams up;
    up.xScale = up.yScale = 1.0;
    up.time = 300;
    up.tag = "beat";
    up.onComplete = [&](DisplayObject&) {
      TransitionParams down;
      down.xScale = down.yScale = 0.8;
      down.time = 400;
      down.tag = "beat";
      down.transition = easing::outElastic;
      down.onComplete = [&](DisplayObject&) {
        ++beats;
        beat();
      };
      transitions.to(shape, down);
    };
    transitions.to(shape, up);
  };
  beat();
  // One beat takes 300 + 400 = 700 ms. Two are complete at 1400 and a third would need 2100, so
  // 2050 stops inside the third.
  loop.advance(2050);
  EXPECT_EQ(beats, 2);
  // Both steps carry the tag, so it does not matter which one is running. Its completion never
  // comes, and nothing starts the next step.
  transitions.cancelTag("beat");
  loop.advance(2000);
  EXPECT_EQ(beats, 2);
}

TEST_F(TransitionTest, RepeatsFromItsStartValuesAndForeverNeverCompletes) {
  auto spinner = newRect(&stage(), 0, 0, 10, 10);
  bool done = false;
  TransitionParams p;
  p.rotation = 360;
  p.time = 600;
  // Zero means without end, not no runs at all.
  p.iterations = 0;
  p.onComplete = [&](DisplayObject&) { done = true; };
  auto id = transitions.to(spinner, p);
  loop.advance(900);
  // 900 ms is one turn of 600 and half of the next. The tolerance of 20 degrees allows for about
  // 33 ms of step size.
  EXPECT_NEAR(spinner->rotation, 180, 20);  // half-way through the second turn
  loop.advance(6000);
  EXPECT_TRUE(transitions.isRunning(id));
  EXPECT_FALSE(done);
  // An endless transition would otherwise keep running through the clock advances below.
  transitions.cancel(id);

  auto twice = newRect(&stage(), 0, 0, 10, 10);
  int completions = 0;
  TransitionParams q;
  q.x = 10;
  q.time = 100;
  q.iterations = 2;
  q.onComplete = [&](DisplayObject&) { ++completions; };
  transitions.to(twice, q);
  loop.advance(150);
  // At 150 ms the second pass is half done. It began again from the start value, so x is below 10
  // once more.
  EXPECT_LT(twice->x, 10);
  loop.advance(100);
  EXPECT_EQ(twice->x, 10);
  // Both passes end at 200 ms and share one completion, rather than having one each.
  EXPECT_EQ(completions, 1);
}

TEST_F(TransitionTest, NativeObjectsFadeLikeAnyOther) {
  auto web = ui.newWebView(540, 960, 800, 1000);
  web->alpha = 0;
  TransitionParams p;
  p.alpha = 1;
  p.time = 300;
  // The web view is passed like any display object, and the transition drives its alpha in the
  // same way.
  transitions.to(web, p);
  loop.advance(400);
  EXPECT_EQ(web->alpha, 1);
}
