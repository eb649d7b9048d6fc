// Rectangles, circles, lines, images and texts: their boxes, hits and
// hashes, and the factories that make them.
#include <algorithm>
#include <cmath>

#include "engine/display.hpp"
#include "engine/text.hpp"

namespace engine {

namespace {
// The box of a w x h object around its anchor.
Bounds anchoredBox(double w, double h, double ax, double ay) {
  // The anchor is the fraction of the size that lies left of and above the origin. A 100 x 40
  // object with anchors 0.5 spans (-50, -20) to (50, 20); with anchors 0 it spans (0, 0) to (100,
  // 40).
  Bounds b;
  b.add(Point{-ax * w, -ay * h});
  b.add(Point{(1 - ax) * w, (1 - ay) * h});
  return b;
}
}  // namespace

Bounds Rect::localBounds() const { return anchoredBox(width, height, anchorX, anchorY); }

void Rect::hashInto(Hasher& h) const {
  DisplayObject::hashInto(h);
  if (!isVisible) return;
  h.add(width);
  h.add(height);
  h.add(fill);
  h.add(stroke);
  h.add(strokeWidth);
}

Bounds Circle::localBounds() const { return anchoredBox(2 * radius, 2 * radius, anchorX, anchorY); }

bool Circle::hitsLocal(Point p) const {
  // The centre comes from the box because the anchor shifts it. With radius 10 and anchors 0 the
  // centre is (10, 10), so (1, 1) lies in the box but misses: 81 + 81 exceeds 100. The rim itself
  // counts as a hit.
  Bounds b = localBounds();
  double cx = (b.xMin + b.xMax) / 2, cy = (b.yMin + b.yMax) / 2;
  double dx = p.x - cx, dy = p.y - cy;
  return dx * dx + dy * dy <= radius * radius;
}

void Circle::hashInto(Hasher& h) const {
  DisplayObject::hashInto(h);
  if (!isVisible) return;
  h.add(radius);
  h.add(fill);
  h.add(stroke);
  h.add(strokeWidth);
}

Bounds Line::localBounds() const {
  Bounds b;
  // Points are relative to the line's x, y, and that origin always belongs to the box, even for a
  // line without points. The stroke width is not included.
  b.add(Point{0, 0});
  for (const auto& p : points) b.add(p);
  return b;
}

void Line::hashInto(Hasher& h) const {
  DisplayObject::hashInto(h);
  if (!isVisible) return;
  h.add(static_cast<std::uint64_t>(points.size()));
  for (const auto& p : points) {
    h.add(p.x);
    h.add(p.y);
  }
  h.add(stroke);
  h.add(strokeWidth);
}

Bounds Image::localBounds() const { return anchoredBox(width, height, anchorX, anchorY); }

void Image::hashInto(Hasher& h) const {
  DisplayObject::hashInto(h);
  if (!isVisible) return;
  h.add(width);
  h.add(height);
  // The id stands in for the pixels. A changed file gets a new Pixmap and id when it is loaded
  // again, so the hash changes without reading any picture data.
  h.add(pixmap ? pixmap->id : 0);
}

// Lays the text out only when an input has changed. The fields can be set directly, so every call
// rebuilds the key and compares it; a new field that affects the layout has to join the key, or
// stale sizes are returned.
void Text::measure() const {
  std::string key = text;
  for (const std::string* part : {&font, &align}) {
    // The separator keeps neighbouring fields apart, so moving a character from one to the next
    // still changes the key.
    key += '\x1f';
    key += *part;
  }
  for (double v : {fontSize, boxWidth, boxHeight}) {
    key += '\x1f';
    key += std::to_string(v);
  }
  if (key == measuredKey_) return;
  text::Style style{font, fontSize, align, boxWidth, boxHeight};
  auto laid = text::layout(text, style);
  // A fixed box size wins over the laid out size, on each axis separately.
  measuredW_ = boxWidth > 0 ? boxWidth : laid.width;
  measuredH_ = boxHeight > 0 ? boxHeight : laid.height;
  measuredKey_ = std::move(key);
}

double Text::width() const {
  measure();
  return measuredW_;
}

double Text::height() const {
  measure();
  return measuredH_;
}

Bounds Text::localBounds() const { return anchoredBox(width(), height(), anchorX, anchorY); }

// Hashes the inputs rather than the measured size, so taking a signature never triggers a layout.
void Text::hashInto(Hasher& h) const {
  DisplayObject::hashInto(h);
  if (!isVisible) return;
  h.add(text);
  h.add(font);
  h.add(fontSize);
  h.add(align);
  h.add(boxWidth);
  h.add(boxHeight);
  h.add(fill);
}

std::shared_ptr<Rect> newRect(Group* parent, double x, double y, double width, double height) {
  auto r = std::make_shared<Rect>();
  r->x = x;
  r->y = y;
  r->width = width;
  r->height = height;
  // Inserted only once its fields are set. With a null parent the object stays outside the tree,
  // and the returned pointer is its only owner.
  if (parent) parent->insert(r);
  return r;
}

std::shared_ptr<Circle> newCircle(Group* parent, double x, double y, double radius) {
  auto c = std::make_shared<Circle>();
  c->x = x;
  c->y = y;
  c->radius = radius;
  if (parent) parent->insert(c);
  return c;
}

std::shared_ptr<Line> newLine(Group* parent, double x1, double y1, double x2, double y2) {
  auto l = std::make_shared<Line>();
  l->x = x1;
  l->y = y1;
  // The first end becomes the position and the second is stored relative to it: (10, 20) to (40,
  // 60) gives x 10, y 20 and points (0, 0), (30, 40).
  l->points = {{0, 0}, {x2 - x1, y2 - y1}};
  if (parent) parent->insert(l);
  return l;
}

std::shared_ptr<Text> newText(Group* parent, const TextOptions& o) {
  auto t = std::make_shared<Text>();
  t->text = o.text;
  t->x = o.x;
  t->y = o.y;
  // Zero means no fixed size on that axis, and negative values are treated the same way.
  t->boxWidth = std::max(0.0, o.width);
  t->boxHeight = std::max(0.0, o.height);
  t->font = o.font == "native.systemFont" ? "" : o.font;
  t->fontSize = o.fontSize > 0 ? o.fontSize : kDefaultFontSize;
  t->align = o.align;
  if (parent) parent->insert(t);
  return t;
}

std::shared_ptr<Text> newText(Group* parent, const std::string& text, double x, double y, const std::string& font,
                              double fontSize) {
  TextOptions o;
  o.text = text;
  o.x = x;
  o.y = y;
  o.font = font;
  o.fontSize = fontSize;
  return newText(parent, o);
}

}  // namespace engine
