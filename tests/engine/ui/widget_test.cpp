/*
 * Exercises scroll views and table views with simulated touches and checks their scroll position,
 * the rows they build and who receives a touch. Positions are offsets of the content, so they turn
 * negative as it moves left or up. Table rows are built on the loop, so a test settles it after
 * insertRow before it touches or looks up a row. The test itself puts each widget into the stage
 * or into a scene's view.
 */
#include "engine/widget.hpp"

#include <gtest/gtest.h>

#include "engine/scene.hpp"
#include "support/display_fixture.hpp"

using namespace engine;

namespace {
struct WidgetTest : ::testing::Test, testsupport::DisplayFixture {};
}  // namespace

TEST_F(WidgetTest, APagingScrollViewFollowsTheFingerAndScrollsToAPosition) {
  std::vector<std::string> phases;
  double lastXStart = 0;
  ScrollViewOptions o;
  o.left = 0;
  o.top = 200;
  o.width = 1080;
  o.height = 1500;
  // Three pages of 1080 in a box 1080 wide let the content run from 0 to 1080 - 3240 = -2160, the
  // two limits checked below.
  o.scrollWidth = 3 * 1080;
  o.verticalScrollDisabled = true;
  o.hideBackground = true;
  o.listener = [&](const ScrollEvent& e) {
    phases.push_back(e.phaseName());
    lastXStart = e.xStart;
  };
  auto view = ui.newScrollView(o);
  stage().insert(view);
  for (int i = 0; i < 3; ++i) newRect(&view->content(), 540 + i * 1080, 700, 500, 500);

  display.touch(TouchPhase::Began, 800, 900);
  display.touch(TouchPhase::Moved, 500, 950);
  // The content follows the finger one to one: 500 - 800 = -300.
  EXPECT_EQ(view->contentPosition().x, -300);
  EXPECT_EQ(view->contentPosition().y, 0);  // vertical scrolling is off
  display.touch(TouchPhase::Moved, 2000, 950);
  EXPECT_EQ(view->contentPosition().x, 0);  // no bounce past the first page
  display.touch(TouchPhase::Moved, -3000, 950);
  EXPECT_EQ(view->contentPosition().x, -2160);  // nor past the last
  display.touch(TouchPhase::Ended, -3000, 950);
  EXPECT_EQ(phases, (std::vector<std::string>{"began", "moved", "moved", "moved", "ended"}));
  // xStart stays where the touch began, even in the last event.
  EXPECT_EQ(lastXStart, 800);

  bool arrived = false;
  view->scrollToPosition(-1080, std::nullopt, 100, [&] { arrived = true; });
  loop.advance(50);
  // Halfway through the 100 ms the content is still on its way from -2160; the next step takes the
  // time to 150 ms, past the end.
  EXPECT_LT(view->contentPosition().x, -1080);
  loop.advance(100);
  EXPECT_EQ(view->contentPosition().x, -1080);
  EXPECT_TRUE(arrived);
  // Content outside the view's box takes no touches.
  phases.clear();
  // x is within the view, but y 100 lies above its top edge at 200.
  display.touch(TouchPhase::Began, 500, 100);
  EXPECT_TRUE(phases.empty());
}

TEST_F(WidgetTest, ATableViewBuildsOnlyTheRowsInView) {
  std::vector<int> rendered;
  TableViewOptions o;
  o.left = 0;
  o.top = 300;
  o.width = 960;
  o.height = 1100;
  o.noLines = true;
  o.onRowRender = [&](RowRenderEvent& e) {
    rendered.push_back(e.row->index());
    auto label = newText(e.row.get(), std::to_string(e.row->index()) + ".", 100, e.row->rowHeight() / 2);
    label->anchorX = 1;
  };
  auto table = ui.newTableView(o);
  stage().insert(table);
  for (int i = 0; i < 50; ++i) {
    RowOptions r;
    r.rowHeight = 130;
    r.params = i * 10;
    table->insertRow(r);
  }
  EXPECT_TRUE(rendered.empty());  // built on the loop, not inside insertRow
  loop.settle();
  EXPECT_EQ(table->getNumRows(), 50);
  // 1100 / 130 is about 8.5, so eight whole rows and part of a ninth are in view.
  EXPECT_EQ(rendered.size(), 9u);  // 1100 / 130, the last one in part
  EXPECT_EQ(table->getRowAtIndex(1)->params().type(), typeid(int));
  // Null means that the row is not built; it still counts in getNumRows().
  EXPECT_FALSE(table->getRowAtIndex(20));

  // Scrolling down builds the rows that come in and drops those far away.
  display.touch(TouchPhase::Began, 500, 1300);
  display.touch(TouchPhase::Moved, 500, 1000);
  display.touch(TouchPhase::Moved, 500, -900);
  display.touch(TouchPhase::Ended, 500, -900);
  // The finger went from 1300 to -900. Offset 2200 falls in row 17 (2080 to 2210) and the lower
  // edge, 3300, in row 26, so row 20 is built and row 1 is long gone.
  EXPECT_DOUBLE_EQ(table->scrollY(), -2200);
  EXPECT_TRUE(table->getRowAtIndex(20));
  EXPECT_FALSE(table->getRowAtIndex(1));
  // Ten rows are in view here; the bound leaves room for some kept just outside it.
  EXPECT_LE(table->renderedRowCount(), 27u);

  table->deleteAllRows();
  EXPECT_EQ(table->getNumRows(), 0);
  EXPECT_EQ(table->renderedRowCount(), 0u);
}

TEST_F(WidgetTest, RowTouchesReportTheRowAndADragCancelsThem) {
  std::vector<std::string> touches;
  TableViewOptions o;
  o.top = 1300;
  o.width = 1080;
  o.height = 620;
  o.onRowTouch = [&](RowTouchEvent& e) { touches.push_back(e.phase + " " + std::to_string(e.row->index())); };
  auto table = ui.newTableView(o);
  stage().insert(table);
  // Six rows of 160 make 960, more than the height of 620, so there is somewhere to scroll.
  for (int i = 0; i < 6; ++i) {
    RowOptions r;
    r.rowHeight = 160;
    r.rowColor = {1, 1, 1, 0.01};
    table->insertRow(r);
  }
  loop.settle();
  tapAt(540, 1300 + 160 + 80);  // the second row
  // y 1380 is inside the first row (1300 to 1460). Moving 80 up turns the press into a scroll, so
  // the row hears "cancelled" in place of "release".
  display.touch(TouchPhase::Began, 540, 1380);
  display.touch(TouchPhase::Moved, 540, 1300);  // a drag: the table scrolls instead
  display.touch(TouchPhase::Ended, 540, 1300);
  EXPECT_EQ(touches, (std::vector<std::string>{"press 2", "release 2", "press 1", "cancelled 1"}));
  EXPECT_LT(table->scrollY(), 0);
}

TEST_F(WidgetTest, AListenerOnARowsContentTakesTheTouchFirst) {
  int rowTouches = 0, buttonTouches = 0;
  TableViewOptions o;
  o.top = 1300;
  o.width = 1080;
  o.height = 620;
  o.onRowTouch = [&](RowTouchEvent&) { ++rowTouches; };
  o.onRowRender = [&](RowRenderEvent& e) {
    auto pic = newRect(e.row.get(), 540, 80, 400, 100);
    // The tap at y 1380 is 80 below the table's top, the middle of this rectangle. Its listener
    // returns true and so keeps the touch from the row; it counts 2 because a tap is a began and
    // an ended.
    pic->touchListener = [&](TouchEvent&) {
      ++buttonTouches;
      return true;
    };
  };
  auto table = ui.newTableView(o);
  stage().insert(table);
  RowOptions r;
  r.rowHeight = 160;
  table->insertRow(r);
  loop.settle();
  tapAt(540, 1380);
  EXPECT_EQ(buttonTouches, 2);
  EXPECT_EQ(rowTouches, 0);
}

TEST_F(WidgetTest, ATableMovesWithItsScene) {
  struct S : Scene {};
  SceneManager scenes(loop, transitions, display.stage());
  std::shared_ptr<TableView> table;
  auto menu = std::make_shared<S>();
  scenes.registerScene("menu", [&] { return menu; });
  scenes.registerScene("other", [] { return std::make_shared<S>(); });
  // A first scene has to be up so that going to the menu is a real transition.
  scenes.gotoScene("other");
  SceneOptions o;
  o.effect = "fromBottom";
  o.time = 400;
  scenes.gotoScene("menu", o);
  TableViewOptions t;
  t.top = 1300;
  t.width = 1080;
  t.height = 620;
  table = ui.newTableView(t);
  menu->view->insert(table);
  // The table's place in the view is 1300, so a top edge beyond 1920 shows that it is carried
  // along by the view, still more than 620 below its final position.
  EXPECT_GT(table->contentBounds().yMin, 1920);
  loop.advance(500);
  EXPECT_DOUBLE_EQ(table->contentBounds().yMin, 1300);
}
