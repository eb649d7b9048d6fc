/*
 * Exercises the display tree without a real window: canvas-to-window mapping, parent and child
 * order, bounds, picture loading, masks, text size and the change signature. Most tests put
 * objects on the fixture's stage, set their public fields directly and then read bounds, hits or
 * the signature. No loop step comes between a change and its check, so results must reflect the
 * current fields as soon as they are asked for. The letterbox test stands apart and builds its own
 * loop, storage and display for each window size.
 */
#include "engine/display.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/log.hpp"
#include "support/display_fixture.hpp"

using namespace engine;

namespace {
// Joins the shared display fixture to GoogleTest, which constructs a new instance for each test,
// so every test starts with its own stage and display.
struct DisplayTest : ::testing::Test, testsupport::DisplayFixture {};
}  // namespace

// The 1080 x 1920 canvas is scaled by the smaller of the two window ratios, and the spare room is
// split evenly on both sides. For 1200 x 1600 the scale is 1600/1920, so the window is 1440 units
// wide; the extra 360 gives 180 on each side, from -180 to 1260.
TEST(Letterbox, VisibleAreaForWindowsOfEveryShape) {
  struct Case {
    int w, h;
    double width, height, left, right, top, bottom;
  };
  // Same shape; wider than 9:16; taller than 9:16; 1080 wide and 420 taller.
  for (Case c : {Case{540, 960, 1080, 1920, 0, 1080, 0, 1920}, Case{1200, 1600, 1440, 1920, -180, 1260, 0, 1920},
                 Case{900, 2000, 1080, 2400, 0, 1080, -240, 2160}, Case{1080, 2340, 1080, 2340, 0, 1080, -210, 2130}}) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    Loop loop{std::make_shared<VirtualTime>()};
    // No picture is loaded here, so the folders need not exist; the display only has to be given a
    // storage.
    Storage storage{{"/nonexistent", "/nonexistent", "/nonexistent"}};
    Display d(loop, storage);
    d.setWindowSize(c.w, c.h);
    const auto& a = d.visibleArea();
    EXPECT_DOUBLE_EQ(a.width, c.width);
    EXPECT_DOUBLE_EQ(a.height, c.height);
    EXPECT_DOUBLE_EQ(a.left, c.left);
    EXPECT_DOUBLE_EQ(a.right, c.right);
    EXPECT_DOUBLE_EQ(a.top, c.top);
    EXPECT_DOUBLE_EQ(a.bottom, c.bottom);
    // The canvas's corners land inside the window, its visible edges on the window's.
    Point origin = d.contentToPixel({a.left, a.top}), far = d.contentToPixel({a.right, a.bottom});
    // Scaling leaves rounding errors, and a comparison relative to the value allows almost nothing
    // near zero, so these checks use an absolute tolerance.
    EXPECT_NEAR(origin.x, 0, 1e-9);
    EXPECT_NEAR(origin.y, 0, 1e-9);
    EXPECT_NEAR(far.x, c.w, 1e-9);
    EXPECT_NEAR(far.y, c.h, 1e-9);
    // Going there and back shows that the two conversions are inverses, which the corner checks
    // alone do not, since they test one direction only.
    Point back = d.pixelToContent(d.contentToPixel({100, 200}));
    EXPECT_NEAR(back.x, 100, 1e-9);
    EXPECT_NEAR(back.y, 200, 1e-9);
  }
}

// Index 0 is the back and the last index the front. From a, b, c, moving a to the front gives b,
// c, a; moving c to the back then gives c, b, a.
TEST_F(DisplayTest, InsertionOrderIsZOrderAndToFrontMovesUp) {
  auto g = newGroup(&stage());
  auto a = newRect(g.get(), 0, 0, 10, 10);
  auto b = newRect(g.get(), 0, 0, 10, 10);
  auto c = newRect(g.get(), 0, 0, 10, 10);
  a->toFront();
  ASSERT_EQ(g->numChildren(), 3u);
  EXPECT_EQ(g->children()[0], b);
  EXPECT_EQ(g->children()[2], a);
  c->toBack();
  EXPECT_EQ(g->children()[0], c);
  // Inserting into another group moves it there.
  auto other = newGroup(&stage());
  other->insert(b);
  // An object has one parent at a time: the insert must take b out of g as well as add it to the
  // other group, or it would be listed twice.
  EXPECT_EQ(b->parent(), other.get());
  EXPECT_EQ(g->numChildren(), 2u);
  // A group never goes inside itself.
  auto inner = newGroup(g.get());
  // The inner group is already a child of g, so accepting this would close a cycle in the tree.
  // The call has to leave g where it was.
  inner->insert(g);
  EXPECT_EQ(g->parent(), &stage());
}

// The local pointers keep all three objects alive after the removal, so their state can still be
// read. The teardown reaches every level: parents are cleared, child lists are emptied and
// listeners dropped.
TEST_F(DisplayTest, RemoveSelfTearsDownTheWholeGroup) {
  auto g = newGroup(&stage());
  auto sub = newGroup(g.get());
  auto leaf = newRect(sub.get(), 0, 0, 10, 10);
  leaf->touchListener = [](TouchEvent&) { return true; };
  g->removeSelf();
  EXPECT_EQ(g->parent(), nullptr);
  EXPECT_EQ(sub->parent(), nullptr);
  EXPECT_EQ(leaf->parent(), nullptr);
  EXPECT_EQ(sub->numChildren(), 0u);
  EXPECT_FALSE(leaf->touchListener);
  EXPECT_EQ(stage().numChildren(), 0u);
}

TEST_F(DisplayTest, BoundsFollowAnchorScaleRotationAndParents) {
  auto g = newGroup(&stage());
  g->x = 100;
  g->y = 50;
  auto r = newRect(g.get(), 10, 20, 40, 20);  // centred on 10, 20
  // The group's position adds to the rectangle's, so its centre is at 110, 70. Half of 40 x 20 on
  // each side gives 90 to 130 across and 60 to 80 down.
  Bounds b = r->contentBounds();
  EXPECT_DOUBLE_EQ(b.xMin, 90);
  EXPECT_DOUBLE_EQ(b.yMin, 60);
  EXPECT_DOUBLE_EQ(b.xMax, 130);
  EXPECT_DOUBLE_EQ(b.yMax, 80);
  // Bottom-left anchor: the reference point is that corner.
  r->anchorX = 0;
  // y grows downward, so anchor 1 is the bottom edge. The point 110, 70 is now the lower left
  // corner and the box covers 110 to 150 by 50 to 70.
  r->anchorY = 1;
  b = r->contentBounds();
  EXPECT_DOUBLE_EQ(b.xMin, 110);
  EXPECT_DOUBLE_EQ(b.yMax, 70);
  // A negative scale mirrors about the reference point.
  r->xScale = -1;
  // The box flips to the left of 110 and covers 70 to 110. The minimum must still be the smaller
  // number, although the scale is negative.
  b = r->contentBounds();
  EXPECT_DOUBLE_EQ(b.xMin, 70);
  EXPECT_DOUBLE_EQ(b.xMax, 110);
  // A quarter turn swaps width and height.
  r->xScale = 1;
  r->anchorX = r->anchorY = 0.5;
  r->rotation = 90;
  // The cosine of a quarter turn is not exactly zero in floating point, so these sizes are
  // compared with a tolerance.
  EXPECT_NEAR(r->contentWidth(), 20, 1e-9);
  EXPECT_NEAR(r->contentHeight(), 40, 1e-9);
  // local <-> content round trip, through the group's scale.
  g->xScale = 2;
  // The rectangle is still turned by 90 degrees inside a group stretched only in x. The way back
  // must undo the steps in reverse order, or the point would not return to 5, 3.
  Point c = r->localToContent(5, 3);
  Point l = r->contentToLocal(c.x, c.y);
  EXPECT_NEAR(l.x, 5, 1e-9);
  EXPECT_NEAR(l.y, 3, 1e-9);
  // A group is as wide as what it holds.
  auto h = newGroup(&stage());
  newRect(h.get(), 0, 0, 10, 10);
  newRect(h.get(), 100, 0, 10, 10);
  // The children are centred on 0 and 100 and reach 5 to each side, so the union runs from -5 to
  // 105: 110 wide, not 100.
  EXPECT_DOUBLE_EQ(h->width(), 110);
  EXPECT_DOUBLE_EQ(h->height(), 10);
}

TEST_F(DisplayTest, PicturesLoadFromEveryBaseFolderAtNaturalOrGivenSize) {
  addPicture("red.png", BaseDir::Resource, "pics/red.png");
  addPicture("blue.jpg", BaseDir::Documents, "pics/Globals/blue.jpg");
  addPicture("green wide.png", BaseDir::Temporary, "disconnectfrom facebook.png");
  auto red = display.newImage(&stage(), "pics/red.png");
  ASSERT_TRUE(red);
  EXPECT_EQ(red->width, 4);
  EXPECT_EQ(red->height, 2);
  // Four bytes for each of the 4 x 2 pixels. This is an assertion because the lines below index
  // into the buffer.
  ASSERT_EQ(red->pixmap->rgba.size(), 4u * 2 * 4);
  EXPECT_EQ(red->pixmap->rgba[0], 255);  // red, opaque
  EXPECT_EQ(red->pixmap->rgba[1], 0);
  EXPECT_EQ(red->pixmap->rgba[3], 255);
  auto blue = display.newImageRect(&stage(), "pics/Globals/blue.jpg", BaseDir::Documents, 300, 200);
  ASSERT_TRUE(blue);
  // The size given sets only how large the image is drawn; the pixmap keeps the file's own 6
  // pixels across.
  EXPECT_EQ(blue->width, 300);
  EXPECT_EQ(blue->pixmap->w, 6);
  EXPECT_GT(blue->pixmap->rgba[2], 200);  // JPEG: nearly pure blue
  // With a null parent the image belongs to no group, and only the returned pointer keeps it.
  auto green = display.newImage(nullptr, "disconnectfrom facebook.png", BaseDir::Temporary);
  ASSERT_TRUE(green);
  EXPECT_EQ(green->width, 20);
  EXPECT_EQ(green->parent(), nullptr);
  // One decoded copy serves every image of the file.
  EXPECT_EQ(display.newImage(nullptr, "pics/red.png")->pixmap, red->pixmap);
}

TEST_F(DisplayTest, AFailedPictureIsLoggedAndGivesNothing) {
  testsupport::writeFile(dir / "res/pics/broken.png", "not a picture at all");
  // The capture has to exist before the failing calls, because the messages are looked up in it
  // afterwards.
  LogCapture logs;
  std::string error;
  EXPECT_FALSE(display.newImage(&stage(), "pics/missing.png"));
  EXPECT_FALSE(display.newImage(&stage(), "pics/broken.png"));
  // Loading a pixmap directly reports the reason through the error string. The path climbs out of
  // its base folder and must be refused.
  EXPECT_FALSE(display.loadPixmap("../outside.png", BaseDir::Resource, &error));
  EXPECT_FALSE(error.empty());
  EXPECT_TRUE(logs.contains("cannot load image \"pics/missing.png\""));
  EXPECT_TRUE(logs.contains("cannot load image \"pics/broken.png\""));
  // A failed load must not leave a half-made object on the stage, although the stage was named as
  // parent.
  EXPECT_EQ(stage().numChildren(), 0u);
}

TEST_F(DisplayTest, AReplacedPictureFileIsReadAgain) {
  addPicture("red.png", BaseDir::Temporary, "42_Small.jpg");
  auto first = display.newImage(nullptr, "42_Small.jpg", BaseDir::Temporary);
  ASSERT_TRUE(first);
  addPicture("blue.jpg", BaseDir::Temporary, "42_Small.jpg");
  auto t = std::filesystem::last_write_time(dir / "tmp/42_Small.jpg");
  // Two quick writes can get the same timestamp on a file system with coarse times. Moving the
  // time five seconds on makes the replacement visible to a check that goes by modification time.
  std::filesystem::last_write_time(dir / "tmp/42_Small.jpg", t + std::chrono::seconds(5));
  auto second = display.newImage(nullptr, "42_Small.jpg", BaseDir::Temporary);
  ASSERT_TRUE(second);
  // The second picture is 6 wide and the first was 4, so a 4 here would mean that the old decoded
  // copy was served.
  EXPECT_EQ(second->width, 6);
}

TEST_F(DisplayTest, MasksLimitHitsToTheirBox) {
  addPicture("red.png", BaseDir::Resource, "pic.png");
  addPicture("mask.png", BaseDir::Resource, "mask.png");
  auto img = display.newImageRect(&stage(), "pic.png", BaseDir::Resource, 100, 100);
  img->x = 500;
  img->y = 500;
  img->mask = display.newMask("mask.png");
  ASSERT_TRUE(img->mask);
  img->maskScaleX = img->maskScaleY = 2;  // a 32 x 32 box around the centre
  // The image covers 450 to 550 both ways, but the mask box only 484 to 516. So 510 hits, while
  // 540 lies on the image and outside the mask.
  EXPECT_EQ(display.hitTest(510, 510).size(), 1u);
  EXPECT_TRUE(display.hitTest(540, 540).empty());
  EXPECT_FALSE(display.newMask("nothing.png"));
}

TEST_F(DisplayTest, TextsMeasureAndTheSignatureSeesEveryDrawnChange) {
  auto t = newText(&stage(), {"Hello", 540, 960, 0, 0, "HelveticaNeueLTStd-Hv.otf", 60, "center"});
  EXPECT_GT(t->width(), 0);
  EXPECT_GT(t->height(), 0);
  double one = t->width();
  t->text = "Hello Hello";
  // The width follows the current text: assigning the field is enough, with no call to measure
  // again.
  EXPECT_GT(t->width(), one);
  auto boxed = newText(&stage(), {"x", 0, 0, 300, 100, "", 40, "left"});
  EXPECT_DOUBLE_EQ(boxed->width(), 300);
  EXPECT_DOUBLE_EQ(boxed->height(), 100);

  auto r = newRect(&stage(), 10, 10, 10, 10);
  std::uint64_t s0 = display.signature();
  EXPECT_EQ(display.signature(), s0);  // nothing changed
  // The changes build on each other, and each is compared with the state just before it. Hiding
  // the rectangle has to come after its other changes, since those would no longer count once it
  // is hidden.
  for (auto change : std::vector<std::function<void()>>{[&] { r->x = 11; }, [&] { r->fill = {0, 0, 0, 1}; },
                                                        [&] { t->text = "Bye"; }, [&] { r->toBack(); },
                                                        [&] { r->isVisible = false; },
                                                        [&] { display.setWindowSize(600, 960); }}) {
    std::uint64_t before = display.signature();
    change();
    EXPECT_NE(display.signature(), before);
  }
  // Changes inside a hidden object do not count.
  std::uint64_t hidden = display.signature();
  // The rectangle is still hidden from the fifth change above, so moving it must leave the
  // signature alone.
  r->x = 99;
  EXPECT_EQ(display.signature(), hidden);
}
