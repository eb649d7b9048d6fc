// The retained display tree on the 1080x1920 design canvas, and the Display
// service that holds it: letterbox metrics for the window, image loading,
// hit-testing and touch dispatch.
//
// Objects are held by shared_ptr; a group owns its children in insertion
// order (z-order: the last child is drawn on top). Every object has a
// position, an anchor (0..1 of its own size; groups ignore it), a scale
// (negative mirrors), a rotation in degrees (clockwise), an opacity and a
// visibility; a tag that the app's code reads back; optional touch and tap
// listeners. Coordinates: an object's x, y are in its parent's frame; the
// root's frame is the canvas ("content" coordinates, y down).
//
// Drawing is the renderers' business (engine/render.hpp): the tree itself
// works the same with or without one, so tests run headless.
//
// Layer: display. Uses storage (image files); knows nothing of scenes or the
// game.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/loop.hpp"
#include "engine/storage.hpp"

namespace engine {

class Group;
class Display;

// --- small value types ---

struct Point {
  double x = 0, y = 0;
};

// An axis-aligned box; empty until something is added.
struct Bounds {
  double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
  bool empty = true;
  double width() const { return empty ? 0 : xMax - xMin; }
  double height() const { return empty ? 0 : yMax - yMin; }
  bool contains(Point p) const { return !empty && p.x >= xMin && p.x <= xMax && p.y >= yMin && p.y <= yMax; }
  void add(Point p);
  void add(const Bounds& b);
};

// Channels 0..1, straight alpha.
struct Color {
  double r = 1, g = 1, b = 1, a = 1;
  static Color bytes(int r, int g, int b, int a = 255) { return {r / 255.0, g / 255.0, b / 255.0, a / 255.0}; }
  bool operator==(const Color&) const = default;
};

// The defaults of the drawing: fills, strokes and lines are white until set.
inline constexpr Color kDefaultFill{1, 1, 1, 1};
inline constexpr Color kDefaultStroke{1, 1, 1, 1};

// A 2D affine map: x' = a*x + c*y + tx, y' = b*x + d*y + ty.
struct Affine {
  double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
  Point apply(Point p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
  Affine operator*(const Affine& o) const;  // this after o
  Affine inverse() const;
  Bounds apply(const Bounds& b) const;  // box of the mapped corners
};

// What the app's code keeps on an object: nothing, a text or a number.
class Tag {
 public:
  Tag() = default;
  Tag(const char* s) : v_(std::string(s)) {}
  Tag(std::string s) : v_(std::move(s)) {}
  Tag(double n) : v_(n) {}
  Tag(int n) : v_(static_cast<double>(n)) {}
  bool empty() const { return std::holds_alternative<std::monostate>(v_); }
  bool isText() const { return std::holds_alternative<std::string>(v_); }
  bool isNumber() const { return std::holds_alternative<double>(v_); }
  // "" and 0 when the tag holds the other kind.
  const std::string& text() const;
  double number() const { return isNumber() ? std::get<double>(v_) : 0; }
  // The text, or the number written out ("3", "2.5"), or "".
  std::string toString() const;
  bool operator==(const Tag&) const = default;

 private:
  std::variant<std::monostate, std::string, double> v_;
};

// Decoded picture: straight RGBA, rows top to bottom. The id is unique for
// the process (renderers key their textures on it).
struct Pixmap {
  int w = 0, h = 0;
  std::vector<std::uint8_t> rgba;
  std::uint64_t id = 0;
  static std::shared_ptr<Pixmap> make(int w, int h);
};

// A mask picture: its luminance is the opacity of what it covers; outside
// it everything is hidden. It sits centred on the object's own centre, one
// mask pixel a local unit times the object's maskScale.
struct Mask {
  std::shared_ptr<const Pixmap> image;
  std::string path;
};

// A running hash of what is drawn (renderers redraw only when it changes).
class Hasher {
 public:
  void add(std::uint64_t v) { h_ = (h_ ^ v) * 0x100000001b3ull + 0x9e3779b97f4a7c15ull; }
  void add(double v);
  void add(std::string_view s);
  void add(const Color& c);
  std::uint64_t value() const { return h_; }

 private:
  std::uint64_t h_ = 0xcbf29ce484222325ull;
};

// --- touch ---

enum class TouchPhase { Began, Moved, Ended, Cancelled };
// "began", "moved", "ended", "cancelled".
const char* touchPhaseName(TouchPhase phase);

class DisplayObject;

struct TouchEvent {
  TouchPhase phase = TouchPhase::Began;
  double x = 0, y = 0;            // content coordinates
  double xStart = 0, yStart = 0;  // where the touch began
  int id = 0;                     // one per finger (the mouse is 0)
  std::int64_t time = 0;          // the loop's clock, ms
  // The object whose listener is called (a group for its children's hits).
  std::shared_ptr<DisplayObject> target;
  const char* phaseName() const { return touchPhaseName(phase); }
};

struct TapEvent {
  double x = 0, y = 0;
  int numTaps = 1;
  std::shared_ptr<DisplayObject> target;
};

// A listener returns true when it took the event; otherwise the event goes
// on to the object's parent, then to objects below.
using TouchListener = std::function<bool(TouchEvent&)>;
using TapListener = std::function<bool(TapEvent&)>;

// --- objects ---

enum class DrawKind { None, Group, Rect, Circle, Line, Image, Text };

class DisplayObject : public std::enable_shared_from_this<DisplayObject> {
 public:
  virtual ~DisplayObject();

  double x = 0, y = 0;
  double xScale = 1, yScale = 1;
  double rotation = 0;  // degrees, clockwise
  double alpha = 1;
  bool isVisible = true;
  // Touchable even while fully transparent (hidden objects never are).
  bool isHitTestable = false;
  double anchorX = 0.5, anchorY = 0.5;
  std::string name;
  Tag tag;

  // Masks are drawn on images; on every object they limit hits to the
  // mask's box.
  std::shared_ptr<const Mask> mask;
  double maskX = 0, maskY = 0, maskScaleX = 1, maskScaleY = 1;

  TouchListener touchListener;
  TapListener tapListener;

  Group* parent() const { return parent_; }
  // Takes the object out of its parent and tears it down: listeners and
  // mask are dropped and, for a group, every child is removed the same way.
  void removeSelf();
  void toFront();
  void toBack();
  virtual bool isGroup() const { return false; }
  virtual DrawKind drawKind() const { return DrawKind::None; }

  // The object's own box, anchor applied, before its transform.
  virtual Bounds localBounds() const;
  // Local frame -> parent frame.
  Affine localTransform() const;
  // Local frame -> content (canvas) coordinates, through every parent.
  Affine contentTransform() const;
  Bounds contentBounds() const;
  // The box's size in content units (exact under scales without turns).
  double contentWidth() const;
  double contentHeight() const;
  Point localToContent(double lx, double ly) const;
  Point contentToLocal(double cx, double cy) const;

  // Touch entry points for the dispatcher; widgets and native objects
  // handle touches of their own here.
  virtual bool hasTouchHandler() const { return static_cast<bool>(touchListener); }
  virtual bool handleTouch(TouchEvent& e) {
    auto fn = touchListener;  // the listener may remove its own object
    return fn ? fn(e) : false;
  }
  // Whether a point of the local frame hits the object's own geometry.
  virtual bool hitsLocal(Point p) const;

  // Adds what the renderers draw of this object (children included).
  virtual void hashInto(Hasher& h) const;

 protected:
  friend class Group;
  virtual void teardown();

 private:
  Group* parent_ = nullptr;
};

class Group : public DisplayObject {
 public:
  ~Group() override;
  bool isGroup() const override { return true; }
  DrawKind drawKind() const override { return DrawKind::Group; }

  // Appends (on top); an object that has a parent moves here.
  void insert(std::shared_ptr<DisplayObject> child);
  void insert(std::size_t index, std::shared_ptr<DisplayObject> child);
  // Detaches a child (it may be inserted again); removeSelf tears down.
  void remove(DisplayObject* child);
  void removeAll();
  void toFront(DisplayObject* child);
  void toBack(DisplayObject* child);
  using DisplayObject::toBack;
  using DisplayObject::toFront;
  std::size_t numChildren() const { return children_.size(); }
  const std::vector<std::shared_ptr<DisplayObject>>& children() const { return children_; }

  // Union of the children's boxes in this group's frame.
  Bounds localBounds() const override;
  double width() const { return localBounds().width(); }
  double height() const { return localBounds().height(); }
  bool hitsLocal(Point) const override { return false; }

  // Children are drawn and touched only inside this box of the group's
  // frame (scroll and table views).
  void setClip(Bounds clip) { clip_ = clip; }
  const Bounds& clip() const { return clip_; }

  void hashInto(Hasher& h) const override;

 protected:
  void teardown() override;

 private:
  std::vector<std::shared_ptr<DisplayObject>> children_;
  Bounds clip_;  // empty: no clip
};

std::shared_ptr<Group> newGroup(Group* parent = nullptr);

class Rect : public DisplayObject {
 public:
  double width = 0, height = 0;
  Color fill = kDefaultFill;  // alpha 0: no fill
  Color stroke = kDefaultStroke;
  double strokeWidth = 0;  // centred on the edge
  DrawKind drawKind() const override { return DrawKind::Rect; }
  Bounds localBounds() const override;
  void hashInto(Hasher& h) const override;
};

class Circle : public DisplayObject {
 public:
  double radius = 0;
  Color fill = kDefaultFill;
  Color stroke = kDefaultStroke;
  double strokeWidth = 0;
  DrawKind drawKind() const override { return DrawKind::Circle; }
  Bounds localBounds() const override;
  bool hitsLocal(Point p) const override;
  void hashInto(Hasher& h) const override;
};

// A polyline; its points are relative to (x, y), the first point at 0, 0.
class Line : public DisplayObject {
 public:
  std::vector<Point> points;
  Color stroke = kDefaultStroke;
  double strokeWidth = 1;
  void append(double px, double py) { points.push_back({px - x, py - y}); }
  DrawKind drawKind() const override { return DrawKind::Line; }
  Bounds localBounds() const override;
  void hashInto(Hasher& h) const override;
};

class Image : public DisplayObject {
 public:
  std::shared_ptr<const Pixmap> pixmap;
  double width = 0, height = 0;  // natural size: the picture's pixels
  std::string path;
  DrawKind drawKind() const override { return DrawKind::Image; }
  Bounds localBounds() const override;
  void hashInto(Hasher& h) const override;
};

struct TextOptions {
  std::string text;
  double x = 0, y = 0;
  double width = 0, height = 0;  // 0: as wide / high as the text
  std::string font;              // "" or "native.systemFont": the default font
  double fontSize = 0;           // canvas units; 0: kDefaultFontSize
  std::string align = "left";    // inside the box: "left", "center", "right"
};

inline constexpr double kDefaultFontSize = 40;

class Text : public DisplayObject {
 public:
  std::string text;
  std::string font;
  double fontSize = kDefaultFontSize;
  std::string align = "left";
  double boxWidth = 0, boxHeight = 0;
  Color fill = kDefaultFill;

  // The laid-out size (the box where one is set).
  double width() const;
  double height() const;
  DrawKind drawKind() const override { return DrawKind::Text; }
  Bounds localBounds() const override;
  void hashInto(Hasher& h) const override;

 private:
  void measure() const;
  mutable std::string measuredKey_;
  mutable double measuredW_ = 0, measuredH_ = 0;
};

std::shared_ptr<Rect> newRect(Group* parent, double x, double y, double width, double height);
std::shared_ptr<Circle> newCircle(Group* parent, double x, double y, double radius);
std::shared_ptr<Line> newLine(Group* parent, double x1, double y1, double x2, double y2);
std::shared_ptr<Text> newText(Group* parent, const TextOptions& options);
// One line at x, y.
std::shared_ptr<Text> newText(Group* parent, const std::string& text, double x, double y,
                              const std::string& font = "", double fontSize = 0);

// --- the service ---

// The visible part of the window in canvas units (the canvas scaled
// "letterbox": all of it shows, keeping its proportions; the visible area
// reaches beyond it on two opposite sides when the window's shape differs).
struct VisibleArea {
  double width = 1080, height = 1920;
  double left = 0, right = 1080, top = 0, bottom = 1920;
  double scale = 1;  // window pixels per canvas unit
  int pixelWidth = 1080, pixelHeight = 1920;
};

class Display {
 public:
  Display(Loop& loop, Storage& storage, double contentWidth = 1080, double contentHeight = 1920);
  ~Display();
  Display(const Display&) = delete;
  Display& operator=(const Display&) = delete;

  Loop& loop() { return loop_; }
  double contentWidth() const { return contentW_; }
  double contentHeight() const { return contentH_; }

  // --- window and metrics ---
  void setWindowSize(int pixelWidth, int pixelHeight);
  const VisibleArea& visibleArea() const { return area_; }
  Point contentToPixel(Point p) const;
  Point pixelToContent(Point p) const;

  // --- the tree ---
  // Everything drawn: the stage first, then the layers added above it.
  Group& root() { return *root_; }
  const std::shared_ptr<Group>& stage() const { return stage_; }
  // A new layer over everything so far (native UI adds its layers here).
  std::shared_ptr<Group> addLayer();

  // --- pictures ---
  // Nothing, with a log line and *error set, when the file is missing or is
  // not a picture. Decoded pictures are shared while in use and reloaded
  // when the file changes.
  std::shared_ptr<const Pixmap> loadPixmap(const std::string& path, BaseDir base, std::string* error = nullptr);
  // At the picture's natural size, centred on 0, 0; nothing when it fails.
  std::shared_ptr<Image> newImage(Group* parent, const std::string& path, BaseDir base = BaseDir::Resource);
  std::shared_ptr<Image> newImageRect(Group* parent, const std::string& path, BaseDir base, double width,
                                      double height);
  std::shared_ptr<Mask> newMask(const std::string& path, BaseDir base = BaseDir::Resource);

  // --- touch ---
  // Delivers one touch phase at a content point. Without a focus, the
  // visible objects under the point are tried topmost first, each from the
  // object hit up through its parents, until a listener takes it. A touch
  // that ends close to where it began is also a tap. Every listener runs at
  // the loop's uncaught-error edge.
  void touch(TouchPhase phase, double x, double y, int id = 0);
  // The system ends a touch: its focus, else the object that took its
  // press, gets "cancelled".
  void cancelTouch(int id = 0);
  // Every later phase of the touch goes to obj alone (nullptr releases).
  // id -1: the touch being delivered now (else touch 0).
  void setFocus(DisplayObject* obj, int id = -1);
  DisplayObject* focus(int id = 0) const;
  // The objects hit at a content point, topmost first (tests, widgets).
  std::vector<std::shared_ptr<DisplayObject>> hitTest(double x, double y);
  // Content-space centre of an object's box: where tests press it.
  static Point centerOf(const DisplayObject& obj);

  // --- change detection ---
  // A hash of everything drawn and of the window's metrics.
  std::uint64_t signature() const;

 private:
  struct Touch {
    double xStart = 0, yStart = 0;
    double x = 0, y = 0;
    double maxDistance = 0;
    std::weak_ptr<DisplayObject> focus;
    std::weak_ptr<DisplayObject> taker;  // took the press
  };
  struct CachedPixmap {
    std::weak_ptr<const Pixmap> pixmap;
    std::uint64_t size = 0;
    std::int64_t mtime = 0;  // nanoseconds
    std::uint64_t fileId = 0;
  };
  bool deliver(DisplayObject& obj, TouchEvent& e);
  bool propagate(std::vector<std::shared_ptr<DisplayObject>>& hits, TouchEvent& e,
                 std::shared_ptr<DisplayObject>* taker);
  void deliverTap(double x, double y);

  Loop& loop_;
  Storage& storage_;
  double contentW_, contentH_;
  VisibleArea area_;
  std::shared_ptr<Group> root_;
  std::shared_ptr<Group> stage_;
  std::map<int, Touch> touches_;
  int currentTouch_ = 0;
  std::map<std::string, CachedPixmap> pixmaps_;
};

}  // namespace engine
