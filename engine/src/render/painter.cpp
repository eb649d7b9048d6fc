// The SDL painter of the display tree (see painter.hpp).
#include "painter.hpp"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "engine/text.hpp"

namespace engine::detail {

namespace {

// How often (ms) the cache is looked over for textures unused too long.
constexpr std::int64_t kSweepEveryMs = 1000;

Uint8 byte(double v) { return static_cast<Uint8>(std::clamp(v, 0.0, 1.0) * 255.0 + 0.5); }

SDL_Vertex vertex(Point p, const Color& c, double alpha, float u = 0, float v = 0) {
  return SDL_Vertex{{static_cast<float>(p.x), static_cast<float>(p.y)},
                    {byte(c.r), byte(c.g), byte(c.b), byte(c.a * alpha)},
                    {u, v}};
}

bool axisAligned(const Affine& m) { return m.b == 0 && m.c == 0; }

double pixelScale(const Affine& m) { return std::sqrt(std::fabs(m.a * m.d - m.b * m.c)); }

Bounds grown(const Bounds& b, double by) {
  Bounds out = b;
  out.xMin -= by;
  out.yMin -= by;
  out.xMax += by;
  out.yMax += by;
  return out;
}

std::string number(double v) { return std::to_string(std::lround(v * 1000)); }

}  // namespace

Painter::Painter(SDL_Renderer* renderer, Options options, std::function<std::int64_t()> nowMs)
    : r_(renderer), options_(options), nowMs_(std::move(nowMs)) {
  if (!nowMs_) nowMs_ = [] { return static_cast<std::int64_t>(SDL_GetTicks64()); };
  SDL_RendererInfo info{};
  software_ = SDL_GetRendererInfo(r_, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
}

Painter::~Painter() {
  for (auto* cache : {&texts_, &masked_})
    for (auto& [k, e] : *cache)
      if (e.tex) SDL_DestroyTexture(e.tex);
  for (auto& [k, e] : pixmaps_) {
    if (e.tex) SDL_DestroyTexture(e.tex);
    if (e.solid) SDL_DestroyTexture(e.solid);
  }
  if (stream_) SDL_DestroyTexture(stream_);
}

void Painter::paint(Display& display) {
  ++frame_;
  frameMs_ = nowMs_();
  SDL_RenderSetClipRect(r_, nullptr);
  clip_.reset();
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(r_, &w, &h);
  viewport_ = {0, 0, w, h};
  clearPending_ = true;  // done by the first thing drawn, unless it covers everything
  const auto& a = display.visibleArea();
  // Canvas units -> window pixels; the window may differ from the size the
  // display was told (a resize not yet seen): scale to what is there.
  double sx = a.scale * w / std::max(1, a.pixelWidth), sy = a.scale * h / std::max(1, a.pixelHeight);
  Affine toPixels{sx, 0, 0, sy, -a.left * sx, -a.top * sy};
  draw(display.root(), toPixels, 1);
  startDrawing();
  evict();
}

void Painter::startDrawing(bool opaqueCover) {
  if (!clearPending_) return;
  clearPending_ = false;
  if (opaqueCover && options_.skipCoveredClear) return;
  SDL_RenderSetClipRect(r_, nullptr);
  SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(r_, 0, 0, 0, 255);
  SDL_RenderClear(r_);
  if (clip_) SDL_RenderSetClipRect(r_, &*clip_);
}

// Whether the local box, drawn axis-aligned through m, writes every pixel of
// the target: judged both on the exact box and on the whole pixels SDL's
// software renderer makes of it (it truncates position and size).
bool Painter::coversTarget(const Affine& m, const Bounds& local) const {
  if (!axisAligned(m) || local.empty) return false;
  if (clip_ && (clip_->x > 0 || clip_->y > 0 || clip_->x + clip_->w < viewport_.w || clip_->y + clip_->h < viewport_.h))
    return false;
  Bounds pb = m.apply(local);
  auto whole = [](double lo, double size, int extent) {
    int start = static_cast<int>(lo);
    return start <= 0 && start + std::max(1, static_cast<int>(size)) >= extent;
  };
  return pb.xMin <= 0 && pb.yMin <= 0 && pb.xMax >= viewport_.w && pb.yMax >= viewport_.h &&
         whole(pb.xMin, pb.width(), viewport_.w) && whole(pb.yMin, pb.height(), viewport_.h);
}

bool Painter::culled(const Affine& m, const Bounds& local, double margin) const {
  if (local.empty) return true;
  Bounds pb = m.apply(grown(local, margin));
  SDL_Rect area = clip_ ? *clip_ : viewport_;
  return pb.xMax < area.x || pb.yMax < area.y || pb.xMin > area.x + area.w || pb.yMin > area.y + area.h;
}

void Painter::draw(const DisplayObject& o, const Affine& parent, double alpha) {
  if (!o.isVisible) return;
  double a = alpha * o.alpha;
  if (a <= 0) return;
  Affine m = parent * o.localTransform();
  switch (o.drawKind()) {
    case DrawKind::Group: {
      const auto& g = static_cast<const Group&>(o);
      std::optional<SDL_Rect> saved = clip_;
      if (!g.clip().empty) {
        Bounds pb = m.apply(g.clip());
        SDL_Rect c{static_cast<int>(std::floor(pb.xMin)), static_cast<int>(std::floor(pb.yMin)), 0, 0};
        c.w = static_cast<int>(std::ceil(pb.xMax)) - c.x;
        c.h = static_cast<int>(std::ceil(pb.yMax)) - c.y;
        SDL_Rect outer = clip_ ? *clip_ : viewport_, inside;
        if (!SDL_IntersectRect(&c, &outer, &inside)) return;
        clip_ = inside;
        SDL_RenderSetClipRect(r_, &*clip_);
      }
      for (const auto& child : g.children()) draw(*child, m, a);
      if (!g.clip().empty) {
        clip_ = saved;
        SDL_RenderSetClipRect(r_, clip_ ? &*clip_ : nullptr);
      }
      return;
    }
    case DrawKind::Rect: return drawRect(static_cast<const Rect&>(o), m, a);
    case DrawKind::Circle: return drawCircle(static_cast<const Circle&>(o), m, a);
    case DrawKind::Line: return drawLine(static_cast<const Line&>(o), m, a);
    case DrawKind::Image: return drawImage(static_cast<const Image&>(o), m, a);
    case DrawKind::Text: return drawText(static_cast<const Text&>(o), m, a);
    case DrawKind::None: return;
  }
}

void Painter::fillTriangles(const SDL_Vertex* v, int nv, const int* idx, int ni, SDL_Texture* tex) {
  startDrawing();
  SDL_RenderGeometry(r_, tex, v, nv, idx, ni);
}

void Painter::fillQuad(const Affine& m, const Bounds& b, const Color& c, double alpha) {
  if (b.empty || c.a * alpha <= 0) return;
  if (axisAligned(m)) {
    Bounds pb = m.apply(b);
    SDL_FRect dst{static_cast<float>(pb.xMin), static_cast<float>(pb.yMin), static_cast<float>(pb.width()),
                  static_cast<float>(pb.height())};
    // Opaque is written as it is: exact, and several times cheaper.
    Uint8 a8 = byte(c.a * alpha);
    bool opaque = a8 == 255 && options_.writeOpaqueFills;
    startDrawing(opaque && coversTarget(m, b));
    SDL_SetRenderDrawBlendMode(r_, opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(r_, byte(c.r), byte(c.g), byte(c.b), a8);
    SDL_RenderFillRectF(r_, &dst);
    return;
  }
  SDL_Vertex v[4] = {vertex(m.apply(Point{b.xMin, b.yMin}), c, alpha), vertex(m.apply(Point{b.xMax, b.yMin}), c, alpha),
                     vertex(m.apply(Point{b.xMax, b.yMax}), c, alpha), vertex(m.apply(Point{b.xMin, b.yMax}), c, alpha)};
  const int idx[6] = {0, 1, 2, 0, 2, 3};
  fillTriangles(v, 4, idx, 6);
}

void Painter::drawRect(const Rect& r, const Affine& m, double alpha) {
  Bounds b = r.localBounds();
  double sw = r.strokeWidth > 0 && r.stroke.a > 0 ? r.strokeWidth : 0;
  if (culled(m, b, sw / 2)) return;
  fillQuad(m, b, r.fill, alpha);
  if (sw <= 0) return;
  // A stroke centred on the edge: four bands around the box.
  Bounds out = grown(b, sw / 2), in = grown(b, -sw / 2);
  if (in.xMin >= in.xMax || in.yMin >= in.yMax) {
    fillQuad(m, out, r.stroke, alpha);
    return;
  }
  auto band = [&](double x0, double y0, double x1, double y1) {
    Bounds q;
    q.add(Point{x0, y0});
    q.add(Point{x1, y1});
    fillQuad(m, q, r.stroke, alpha);
  };
  band(out.xMin, out.yMin, out.xMax, in.yMin);
  band(out.xMin, in.yMax, out.xMax, out.yMax);
  band(out.xMin, in.yMin, in.xMin, in.yMax);
  band(in.xMax, in.yMin, out.xMax, in.yMax);
}

void Painter::drawCircle(const Circle& c, const Affine& m, double alpha) {
  Bounds b = c.localBounds();
  double sw = c.strokeWidth > 0 && c.stroke.a > 0 ? c.strokeWidth : 0;
  if (c.radius <= 0 || culled(m, b, sw / 2)) return;
  Point centre{(b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2};
  int n = std::clamp(static_cast<int>((c.radius + sw) * pixelScale(m) / 2), 16, 128);
  auto ring = [&](double radius, int i) {
    double t = 2 * M_PI * i / n;
    return m.apply(Point{centre.x + radius * std::cos(t), centre.y + radius * std::sin(t)});
  };
  std::vector<SDL_Vertex> v;
  std::vector<int> idx;
  if (c.fill.a * alpha > 0) {
    v.push_back(vertex(m.apply(centre), c.fill, alpha));
    for (int i = 0; i < n; ++i) v.push_back(vertex(ring(c.radius, i), c.fill, alpha));
    for (int i = 0; i < n; ++i) idx.insert(idx.end(), {0, 1 + i, 1 + (i + 1) % n});
    fillTriangles(v.data(), static_cast<int>(v.size()), idx.data(), static_cast<int>(idx.size()));
  }
  if (sw <= 0) return;
  v.clear();
  idx.clear();
  double inner = std::max(0.0, c.radius - sw / 2), outer = c.radius + sw / 2;
  for (int i = 0; i < n; ++i) {
    v.push_back(vertex(ring(inner, i), c.stroke, alpha));
    v.push_back(vertex(ring(outer, i), c.stroke, alpha));
  }
  for (int i = 0; i < n; ++i) {
    int a0 = 2 * i, b0 = 2 * i + 1, a1 = 2 * ((i + 1) % n), b1 = a1 + 1;
    idx.insert(idx.end(), {a0, b0, b1, a0, b1, a1});
  }
  fillTriangles(v.data(), static_cast<int>(v.size()), idx.data(), static_cast<int>(idx.size()));
}

void Painter::drawLine(const Line& l, const Affine& m, double alpha) {
  if (l.points.size() < 2 || l.strokeWidth <= 0 || l.stroke.a * alpha <= 0) return;
  if (culled(m, l.localBounds(), l.strokeWidth / 2)) return;
  std::vector<SDL_Vertex> v;
  std::vector<int> idx;
  for (std::size_t i = 0; i + 1 < l.points.size(); ++i) {
    Point p = l.points[i], q = l.points[i + 1];
    double dx = q.x - p.x, dy = q.y - p.y, len = std::hypot(dx, dy);
    if (len <= 0) continue;
    double nx = -dy / len * l.strokeWidth / 2, ny = dx / len * l.strokeWidth / 2;
    int base = static_cast<int>(v.size());
    v.push_back(vertex(m.apply(Point{p.x + nx, p.y + ny}), l.stroke, alpha));
    v.push_back(vertex(m.apply(Point{q.x + nx, q.y + ny}), l.stroke, alpha));
    v.push_back(vertex(m.apply(Point{q.x - nx, q.y - ny}), l.stroke, alpha));
    v.push_back(vertex(m.apply(Point{p.x - nx, p.y - ny}), l.stroke, alpha));
    idx.insert(idx.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
  }
  if (!v.empty()) fillTriangles(v.data(), static_cast<int>(v.size()), idx.data(), static_cast<int>(idx.size()));
}

SDL_Texture* Painter::upload(int w, int h, const std::uint8_t* rgba, bool opaque) {
  if (w <= 0 || h <= 0) return nullptr;
  // ARGB8888 is what SDL's blitters and most GPUs take fastest; an opaque
  // picture without its alpha (XRGB8888) is blended faded on a fast path.
  const Uint32 format = opaque && options_.opaqueWithoutAlpha ? SDL_PIXELFORMAT_RGB888 : SDL_PIXELFORMAT_ARGB8888;
  std::vector<std::uint8_t> argb(static_cast<std::size_t>(w) * h * 4);
  SDL_ConvertPixels(w, h, SDL_PIXELFORMAT_RGBA32, rgba, w * 4, format, argb.data(), w * 4);
  SDL_Texture* tex = SDL_CreateTexture(r_, format, SDL_TEXTUREACCESS_STATIC, w, h);
  if (!tex) return nullptr;
  SDL_UpdateTexture(tex, nullptr, argb.data(), w * 4);
  SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(tex, SDL_ScaleModeLinear);
  return tex;
}

Painter::Entry& Painter::use(Entry& e) {
  e.usedMs = frameMs_;
  e.usedFrame = frame_;
  return e;
}

void Painter::made(Entry& e) {
  e.made = true;
  bytes_ += e.bytes();
}

Painter::Entry* Painter::pixmapTexture(const Pixmap& p) {
  auto& e = use(pixmaps_[p.id]);
  if (!e.made) {
    e.w = p.w;
    e.h = p.h;
    e.opaque = true;
    for (std::size_t i = 3; i < p.rgba.size() && e.opaque; i += 4) e.opaque = p.rgba[i] == 255;
    e.tex = upload(p.w, p.h, p.rgba.data());
    if (e.opaque) {
      e.solidEnd = p.h;
    } else {
      for (int y = 0, run = 0; y < p.h; ++y) {
        bool solid = true;
        for (std::size_t i = static_cast<std::size_t>(y) * p.w * 4 + 3; solid && i < static_cast<std::size_t>(y + 1) * p.w * 4; i += 4)
          solid = p.rgba[i] == 255;
        run = solid ? run + 1 : 0;
        if (run > e.solidEnd - e.solidTop) {
          e.solidTop = y + 1 - run;
          e.solidEnd = y + 1;
        }
      }
    }
    made(e);
  }
  return e.tex ? &e : nullptr;
}

Painter::Entry* Painter::maskedTexture(const Image& img) {
  const Pixmap& pic = *img.pixmap;
  const Pixmap& mask = *img.mask->image;
  std::string key = std::to_string(pic.id) + "/" + std::to_string(mask.id);
  for (double v : {img.maskX, img.maskY, img.maskScaleX, img.maskScaleY, img.width, img.height, img.anchorX, img.anchorY})
  {
    key += '/';
    key += number(v);
  }
  auto& e = use(masked_[key]);
  if (e.made) return e.tex ? &e : nullptr;
  // The mask, centred on the picture's centre; at least one pixel a local
  // unit, so a small picture under a fine mask keeps the mask's edge.
  Bounds b = img.localBounds();
  const int ow = std::clamp(std::max(pic.w, static_cast<int>(std::ceil(b.width()))), 1, 2048);
  const int oh = std::clamp(std::max(pic.h, static_cast<int>(std::ceil(b.height()))), 1, 2048);
  std::vector<std::uint8_t> out(static_cast<std::size_t>(ow) * oh * 4);
  double cx = (b.xMin + b.xMax) / 2 + img.maskX, cy = (b.yMin + b.yMax) / 2 + img.maskY;
  double sx = img.maskScaleX == 0 ? 1 : img.maskScaleX, sy = img.maskScaleY == 0 ? 1 : img.maskScaleY;
  for (int py = 0; py < oh; ++py) {
    double ly = b.yMin + (py + 0.5) / oh * b.height();
    double my = (ly - cy) / sy + mask.h / 2.0;
    const std::size_t srcRow = static_cast<std::size_t>(py) * pic.h / oh;
    for (int px = 0; px < ow; ++px) {
      double lx = b.xMin + (px + 0.5) / ow * b.width();
      double mx = (lx - cx) / sx + mask.w / 2.0;
      double cover = 0;
      if (mx >= 0 && my >= 0 && mx < mask.w && my < mask.h) {
        const std::uint8_t* m = &mask.rgba[(static_cast<std::size_t>(my) * mask.w + static_cast<std::size_t>(mx)) * 4];
        cover = (0.299 * m[0] + 0.587 * m[1] + 0.114 * m[2]) / 255.0 * (m[3] / 255.0);
      }
      const std::uint8_t* src = &pic.rgba[(srcRow * pic.w + static_cast<std::size_t>(px) * pic.w / ow) * 4];
      std::uint8_t* dst = &out[(static_cast<std::size_t>(py) * ow + px) * 4];
      dst[0] = src[0];
      dst[1] = src[1];
      dst[2] = src[2];
      dst[3] = static_cast<std::uint8_t>(src[3] * cover + 0.5);
    }
  }
  e.tex = upload(ow, oh, out.data());
  e.w = ow;
  e.h = oh;
  if (e.tex && software_ && options_.resampleTurned) e.rgba = std::move(out);
  made(e);
  return e.tex ? &e : nullptr;
}

// The picture's opaque rows without alpha, made when first wanted.
SDL_Texture* Painter::solidRows(Entry& e, const std::uint8_t* rgba) {
  if (!e.solid && rgba && options_.opaqueWithoutAlpha && e.solidEnd > e.solidTop) {
    e.solid = upload(e.w, e.solidEnd - e.solidTop, rgba + static_cast<std::size_t>(e.w) * 4 * e.solidTop, true);
    if (e.solid) bytes_ += e.solidBytes();
  }
  return e.solid;
}

void Painter::drawTexture(Entry& e, const std::uint8_t* rgba, const Affine& m, const Bounds& b, double alpha) {
  SDL_Texture* tex = e.tex;
  if (!tex || b.empty) return;
  // Opaque and faded: blended from the copy without alpha (SDL's fast path).
  if (e.opaque && byte(alpha) < 255 && solidRows(e, rgba)) tex = e.solid;
  if (axisAligned(m)) {
    Bounds pb = m.apply(b);
    SDL_FRect dst{static_cast<float>(pb.xMin), static_cast<float>(pb.yMin), static_cast<float>(pb.width()),
                  static_cast<float>(pb.height())};
    int flip = (m.a < 0 ? SDL_FLIP_HORIZONTAL : 0) | (m.d < 0 ? SDL_FLIP_VERTICAL : 0);
    const Uint8 a8 = byte(alpha);
    // Worth it where the copy has at least the picture's pixels to blend.
    if (rgba && !e.opaque && a8 < 255 && dst.w * dst.h >= static_cast<float>(e.w) * e.h &&
        drawFaded(rgba, e.w, e.h, dst, flip, a8))
      return;
    startDrawing(e.opaque && byte(alpha) == 255 && coversTarget(m, b));
    SDL_SetTextureAlphaMod(tex, byte(alpha));
    if (flip)
      SDL_RenderCopyExF(r_, tex, nullptr, &dst, 0, nullptr, static_cast<SDL_RendererFlip>(flip));
    else
      SDL_RenderCopyF(r_, tex, nullptr, &dst);
    return;
  }
  if (rgba && software_ && options_.resampleTurned && drawResampled(rgba, e.w, e.h, m, b, alpha)) return;
  SDL_SetTextureAlphaMod(tex, 255);
  const Color white{1, 1, 1, 1};
  SDL_Vertex v[4] = {vertex(m.apply(Point{b.xMin, b.yMin}), white, alpha, 0, 0),
                     vertex(m.apply(Point{b.xMax, b.yMin}), white, alpha, 1, 0),
                     vertex(m.apply(Point{b.xMax, b.yMax}), white, alpha, 1, 1),
                     vertex(m.apply(Point{b.xMin, b.yMax}), white, alpha, 0, 1)};
  const int idx[6] = {0, 1, 2, 0, 2, 3};
  fillTriangles(v, 4, idx, 6, tex);
}

// A picture with see-through edges drawn at its own size, on whole pixels:
// its opaque rows are copied, the rest blended (blending an opaque pixel
// gives that pixel: the same picture, for less). Drawn faded, those rows are
// blended from a copy of them without alpha: the same sum, on SDL's fast path.
bool Painter::drawSolidRows(Entry& e, const std::uint8_t* rgba, const Affine& m, const Bounds& b, double alpha) {
  const Uint8 a8 = byte(alpha);
  if (e.opaque || !axisAligned(m) || m.a <= 0 || m.d <= 0) return false;
  if (a8 == 255 ? !options_.writeOpaqueFills : !options_.opaqueWithoutAlpha || !rgba) return false;
  if ((e.solidEnd - e.solidTop) * 4 < e.h) return false;  // too little to be worth three copies
  Bounds pb = m.apply(b);
  int x = static_cast<int>(std::lround(pb.xMin)), y = static_cast<int>(std::lround(pb.yMin));
  auto whole = [](double v, double to) { return std::fabs(v - to) < 1e-6; };
  if (!whole(pb.xMin, x) || !whole(pb.yMin, y) || !whole(pb.width(), e.w) || !whole(pb.height(), e.h)) return false;
  if (a8 < 255 && !solidRows(e, rgba)) return false;
  startDrawing();
  SDL_SetTextureAlphaMod(e.tex, a8);
  auto rows = [&](SDL_Texture* tex, int from, int to, int texTop, SDL_BlendMode mode) {
    if (to <= from) return;
    SDL_SetTextureBlendMode(tex, mode);
    SDL_Rect src{0, from - texTop, e.w, to - from}, dst{x, y + from, e.w, to - from};
    SDL_RenderCopy(r_, tex, &src, &dst);
  };
  // The rows with see-through pixels: faded on the CPU where that is done.
  auto edge = [&](int from, int to) {
    if (to <= from) return;
    SDL_FRect dst{static_cast<float>(x), static_cast<float>(y + from), static_cast<float>(e.w),
                  static_cast<float>(to - from)};
    const std::uint8_t* first = rgba + static_cast<std::size_t>(e.w) * 4 * from;
    if (a8 < 255 && drawFaded(first, e.w, to - from, dst, 0, a8)) return;
    rows(e.tex, from, to, 0, SDL_BLENDMODE_BLEND);
  };
  edge(0, e.solidTop);
  if (a8 == 255) {
    rows(e.tex, e.solidTop, e.solidEnd, 0, SDL_BLENDMODE_NONE);
  } else {
    SDL_SetTextureAlphaMod(e.solid, a8);
    rows(e.solid, e.solidTop, e.solidEnd, e.solidTop, SDL_BLENDMODE_BLEND);
  }
  edge(e.solidEnd, e.h);
  SDL_SetTextureBlendMode(e.tex, SDL_BLENDMODE_BLEND);
  return true;
}

namespace {

// The columns k in [0, n) where start + k * step lies in [0, limit).
std::pair<int, int> span(double start, double step, double limit, int n) {
  if (step == 0) return start >= 0 && start < limit ? std::pair{0, n} : std::pair{0, 0};
  double lo = (step > 0 ? -start : limit - start) / step, hi = (step > 0 ? limit - start : -start) / step;
  int first = static_cast<int>(std::clamp(std::ceil(lo), 0.0, static_cast<double>(n)));
  int end = static_cast<int>(std::clamp(std::ceil(hi), 0.0, static_cast<double>(n)));
  return {first, std::max(first, end)};
}

}  // namespace

// The top-left w x h of the streaming texture, locked for writing; the
// texture grows to the largest asked for.
bool Painter::lockStream(const SDL_Rect& part, void** pixels, int* pitch) {
  if (part.w > streamW_ || part.h > streamH_) {
    if (stream_) SDL_DestroyTexture(stream_);
    streamW_ = std::max(part.w, streamW_);
    streamH_ = std::max(part.h, streamH_);
    stream_ = SDL_CreateTexture(r_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, streamW_, streamH_);
    if (!stream_) {
      streamW_ = streamH_ = 0;
      return false;
    }
    SDL_SetTextureBlendMode(stream_, SDL_BLENDMODE_BLEND);
  }
  return SDL_LockTexture(stream_, &part, pixels, pitch) == 0;
}

// A picture with see-through pixels drawn faded, axis-aligned, by SDL's
// software renderer: its alpha times the fade, written into the streaming
// texture (as SDL's blitters take it: truncated), and that blended without
// the fade, which SDL does several times faster than blending it faded.
bool Painter::drawFaded(const std::uint8_t* rgba, int w, int h, const SDL_FRect& dst, int flip, Uint8 alpha) {
  SDL_Rect part{0, 0, w, h};
  void* pixels = nullptr;
  int pitch = 0;
  if (!software_ || !options_.prefadeSeeThrough || w <= 0 || h <= 0 || !lockStream(part, &pixels, &pitch)) return false;
  std::uint32_t times[256];
  for (std::uint32_t v = 0; v < 256; ++v) times[v] = (v * alpha / 255) << 24;
  for (int row = 0; row < h; ++row) {
    auto* out = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(pixels) + static_cast<std::ptrdiff_t>(row) * pitch);
    const std::uint8_t* s = rgba + static_cast<std::size_t>(row) * w * 4;
    for (int k = 0; k < w; ++k, s += 4) out[k] = times[s[3]] | (std::uint32_t{s[0]} << 16) | (std::uint32_t{s[1]} << 8) | s[2];
  }
  SDL_UnlockTexture(stream_);
  startDrawing();
  SDL_SetTextureAlphaMod(stream_, 255);
  if (flip)
    SDL_RenderCopyExF(r_, stream_, &part, &dst, 0, nullptr, static_cast<SDL_RendererFlip>(flip));
  else
    SDL_RenderCopyF(r_, stream_, &part, &dst);
  return true;
}

// The turned picture's pixels, each the texel under its centre (as SDL's
// triangles sample), written into the streaming texture over the turned
// box's pixel bounds and copied from there with one blended copy.
bool Painter::drawResampled(const std::uint8_t* rgba, int tw, int th, const Affine& m, const Bounds& b, double alpha) {
  if (tw <= 0 || th <= 0 || b.width() <= 0 || b.height() <= 0) return false;
  Bounds pb = m.apply(b);
  SDL_Rect area = clip_ ? *clip_ : viewport_;
  int x0 = std::max(area.x, static_cast<int>(std::floor(pb.xMin)));
  int y0 = std::max(area.y, static_cast<int>(std::floor(pb.yMin)));
  int x1 = std::min(area.x + area.w, static_cast<int>(std::ceil(pb.xMax)));
  int y1 = std::min(area.y + area.h, static_cast<int>(std::ceil(pb.yMax)));
  if (x0 >= x1 || y0 >= y1) return true;
  const int w = x1 - x0, h = y1 - y0;
  SDL_Rect part{0, 0, w, h};
  void* pixels = nullptr;
  int pitch = 0;
  if (!lockStream(part, &pixels, &pitch)) return false;
  // Pixel centre -> texel, from the corners in whole pixels as SDL's
  // software triangles take them; of the ways of rounding tried, taking the
  // texel half a texel back came nearest to what those triangles draw.
  auto corner = [&](double x, double y) {
    Point p = m.apply(Point{x, y});
    return Point{std::trunc(p.x), std::trunc(p.y)};
  };
  Point p0 = corner(b.xMin, b.yMin), p1 = corner(b.xMax, b.yMin), p3 = corner(b.xMin, b.yMax);
  Affine texelToPixel{(p1.x - p0.x) / tw, (p1.y - p0.y) / tw, (p3.x - p0.x) / th, (p3.y - p0.y) / th, p0.x, p0.y};
  Affine inv = texelToPixel.inverse();
  double ua = inv.a, uc = inv.c, ut = inv.tx;
  double vb = inv.b, vd = inv.d, vt = inv.ty;
  for (int row = 0; row < h; ++row) {
    auto* out = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(pixels) + static_cast<std::ptrdiff_t>(row) * pitch);
    double px = x0 + 0.5, py = y0 + row + 0.5;
    double u = ua * px + uc * py + ut, v = vb * px + vd * py + vt;
    auto [uFirst, uEnd] = span(u, ua, tw, w);
    auto [vFirst, vEnd] = span(v, vb, th, w);
    int first = std::max(uFirst, vFirst), end = std::max(first, std::min(uEnd, vEnd));
    std::fill(out, out + first, 0u);
    for (int k = first; k < end; ++k) {
      int iu = std::clamp(static_cast<int>(u + k * ua - 0.5), 0, tw - 1);
      int iv = std::clamp(static_cast<int>(v + k * vb - 0.5), 0, th - 1);
      const std::uint8_t* s = rgba + (static_cast<std::size_t>(iv) * tw + iu) * 4;
      out[k] = (std::uint32_t{s[3]} << 24) | (std::uint32_t{s[0]} << 16) | (std::uint32_t{s[1]} << 8) | s[2];
    }
    std::fill(out + end, out + w, 0u);
  }
  SDL_UnlockTexture(stream_);
  startDrawing();
  SDL_SetTextureAlphaMod(stream_, byte(alpha));
  SDL_Rect dst{x0, y0, w, h};
  SDL_RenderCopy(r_, stream_, &part, &dst);
  return true;
}

void Painter::drawImage(const Image& img, const Affine& m, double alpha) {
  if (!img.pixmap) return;
  Bounds b = img.localBounds();
  if (culled(m, b, 0)) return;
  bool masked = img.mask && img.mask->image;
  Entry* e = masked ? maskedTexture(img) : pixmapTexture(*img.pixmap);
  if (!e) return;
  // An opaque picture drawn opaque is a plain copy: no blending.
  SDL_SetTextureBlendMode(e->tex, e->opaque && alpha >= 1 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
  if (!masked && drawSolidRows(*e, img.pixmap->rgba.data(), m, b, alpha)) return;
  drawTexture(*e, masked ? (e->rgba.empty() ? nullptr : e->rgba.data()) : img.pixmap->rgba.data(), m, b, alpha);
}

void Painter::drawText(const Text& t, const Affine& m, double alpha) {
  if (t.text.empty() || t.fill.a <= 0) return;
  Bounds b = t.localBounds();
  if (culled(m, b, 0)) return;
  // Rasterised at the size it shows, in steps so that a scaling text does
  // not make a texture every frame.
  double scale = std::max(0.05, std::round(pixelScale(m) * 20) / 20);
  std::string key = t.text;
  for (const std::string* part : {&t.font, &t.align}) {
    key += '\x1f';
    key += *part;
  }
  for (double v : {t.fontSize, t.boxWidth, t.boxHeight, t.fill.r, t.fill.g, t.fill.b, scale}) {
    key += '\x1f';
    key += number(v);
  }
  auto& e = use(texts_[key]);
  if (!e.made) {
    text::Style style{t.font, t.fontSize, t.align, t.boxWidth, t.boxHeight};
    std::uint32_t rgba = (static_cast<std::uint32_t>(byte(t.fill.r)) << 24) |
                         (static_cast<std::uint32_t>(byte(t.fill.g)) << 16) |
                         (static_cast<std::uint32_t>(byte(t.fill.b)) << 8) | 0xFF;
    text::Bitmap bmp = text::render(t.text, style, rgba, scale);
    bool blank = true;
    for (std::size_t i = 3; i < bmp.rgba.size() && blank; i += 4) blank = bmp.rgba[i] == 0;
    if (!blank) e.tex = upload(bmp.w, bmp.h, bmp.rgba.data());
    e.w = bmp.w;
    e.h = bmp.h;
    if (e.tex && software_ && options_.resampleTurned) e.rgba = std::move(bmp.rgba);
    made(e);
  }
  if (!e.tex) return;
  // The bitmap covers the laid-out box from its top-left corner.
  Bounds box;
  box.add(Point{b.xMin, b.yMin});
  box.add(Point{b.xMin + e.w / scale, b.yMin + e.h / scale});
  SDL_SetTextureAlphaMod(e.tex, 255);
  drawTexture(e, e.rgba.empty() ? nullptr : e.rgba.data(), m, box, alpha * t.fill.a);
}

// Textures unused for options_.keepMs go, looked at once a second; beyond
// the byte budget the least recently used go at once. Nothing drawn in this
// frame goes.
void Painter::evict() {
  bool over = bytes_ > options_.budgetBytes;
  if (!over && frameMs_ - sweptMs_ < kSweepEveryMs) return;
  sweptMs_ = frameMs_;
  auto drop = [this](Entry& e) {
    if (e.tex) SDL_DestroyTexture(e.tex);
    if (e.solid) SDL_DestroyTexture(e.solid);
    bytes_ -= e.bytes();
  };
  auto sweep = [&](auto& cache) {
    for (auto it = cache.begin(); it != cache.end();) {
      const Entry& e = it->second;
      if (e.usedFrame != frame_ && frameMs_ - e.usedMs > options_.keepMs) {
        drop(it->second);
        it = cache.erase(it);
      } else {
        ++it;
      }
    }
  };
  sweep(pixmaps_);
  sweep(texts_);
  sweep(masked_);
  if (bytes_ <= options_.budgetBytes) return;
  // Oldest first, until under the budget.
  std::vector<std::pair<std::int64_t, Entry*>> old;
  for (auto* cache : {&texts_, &masked_})
    for (auto& [k, e] : *cache)
      if (e.usedFrame != frame_) old.emplace_back(e.usedMs, &e);
  for (auto& [k, e] : pixmaps_)
    if (e.usedFrame != frame_) old.emplace_back(e.usedMs, &e);
  std::sort(old.begin(), old.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
  std::size_t n = 0;
  for (; n < old.size() && bytes_ > options_.budgetBytes; ++n) {
    drop(*old[n].second);
    old[n].second->made = false;  // marks it for erasing below
    old[n].second->tex = old[n].second->solid = nullptr;
  }
  if (n == 0) return;
  auto erase = [](auto& cache) {
    for (auto it = cache.begin(); it != cache.end();) it = it->second.made ? std::next(it) : cache.erase(it);
  };
  erase(pixmaps_);
  erase(texts_);
  erase(masked_);
}

}  // namespace engine::detail
