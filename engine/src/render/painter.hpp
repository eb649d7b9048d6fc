// Paints a display tree with an SDL_Renderer (a window's or a surface's):
// letterbox transform, alpha down the tree, clips of scroll and table views,
// fills, strokes, circles, lines, pictures (masked on the CPU) and texts.
// Axis-aligned pictures and boxes use SDL's copy and fill paths; opaque boxes
// are written, not blended, and so are the opaque rows of a picture drawn
// at its own size. Turned pictures and texts are resampled on the CPU into
// one streaming texture when the renderer is SDL's software one (its
// triangle path costs several times more); anything else turned goes
// through SDL_RenderGeometry. The clear is left out when the first thing
// drawn is opaque and covers the whole target. Faded pictures (a
// cross-fade's two screens) avoid SDL's slow blend of per-pixel alpha times
// a fade: an opaque picture drawn faded is blended from a copy of it without
// an alpha channel (XRGB), and so are the opaque rows of a picture drawn
// faded at its own size, on SDL's fast path; on SDL's software renderer the rest
// of a faded picture with see-through pixels has its alpha faded on the CPU
// into the streaming texture and is blended from there unfaded. Textures are
// kept while in use and dropped when unused for a while, or least recently
// used first beyond a byte budget.
#pragma once

#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/display.hpp"

namespace engine::detail {

class Painter {
 public:
  struct Options {
    // The ways of spending less per frame, each exact; on unless a
    // benchmark or a test compares with one off.
    bool skipCoveredClear = true;
    bool writeOpaqueFills = true;  // and the opaque rows of pictures at their own size
    bool resampleTurned = true;
    bool opaqueWithoutAlpha = true;  // faded opaque pictures and rows blended from XRGB copies
    bool prefadeSeeThrough = true;   // pictures with see-through pixels drawn faded: their alpha faded on the CPU
    // Textures unused this long (ms) are dropped; beyond the budget the
    // least recently used go first. Those of the frame being drawn stay.
    std::int64_t keepMs = 5'000;
    std::size_t budgetBytes = std::size_t{32} << 20;
  };
  // nowMs: a millisecond clock for the textures' ages (SDL's by default).
  explicit Painter(SDL_Renderer* renderer) : Painter(renderer, Options{}) {}
  Painter(SDL_Renderer* renderer, Options options, std::function<std::int64_t()> nowMs = {});
  ~Painter();
  Painter(const Painter&) = delete;
  Painter& operator=(const Painter&) = delete;

  // Clears to black and draws the whole tree; the caller presents.
  void paint(Display& display);

  std::size_t cachedTextures() const { return pixmaps_.size() + texts_.size() + masked_.size(); }
  std::size_t cachedBytes() const { return bytes_; }

 private:
  struct Entry {
    SDL_Texture* tex = nullptr;
    int w = 0, h = 0;
    std::int64_t usedMs = 0;
    std::uint64_t usedFrame = 0;
    bool made = false;
    bool opaque = false;  // every pixel: nothing shows through
    int solidTop = 0, solidEnd = 0;  // the longest run of rows with every pixel opaque
    SDL_Texture* solid = nullptr;    // those rows (all, if opaque) without alpha, made when first drawn faded
    // The pixels of what has no picture of its own (texts, masked
    // pictures), kept while turned drawing may resample them.
    std::vector<std::uint8_t> rgba;
    std::size_t bytes() const {
      return (tex ? static_cast<std::size_t>(w) * h * 4 : 0) + rgba.size() + solidBytes();
    }
    std::size_t solidBytes() const { return solid ? static_cast<std::size_t>(w) * (solidEnd - solidTop) * 4 : 0; }
  };
  void draw(const DisplayObject& o, const Affine& parent, double alpha);
  bool culled(const Affine& m, const Bounds& local, double margin) const;
  bool coversTarget(const Affine& m, const Bounds& local) const;
  void startDrawing(bool opaqueCover = false);
  void fillQuad(const Affine& m, const Bounds& b, const Color& c, double alpha);
  void fillTriangles(const SDL_Vertex* v, int nv, const int* idx, int ni, SDL_Texture* tex = nullptr);
  void drawRect(const Rect& r, const Affine& m, double alpha);
  void drawCircle(const Circle& c, const Affine& m, double alpha);
  void drawLine(const Line& l, const Affine& m, double alpha);
  void drawImage(const Image& img, const Affine& m, double alpha);
  void drawText(const Text& t, const Affine& m, double alpha);
  SDL_Texture* solidRows(Entry& e, const std::uint8_t* rgba);
  void drawTexture(Entry& e, const std::uint8_t* rgba, const Affine& m, const Bounds& b, double alpha);
  bool drawSolidRows(Entry& e, const std::uint8_t* rgba, const Affine& m, const Bounds& b, double alpha);
  bool lockStream(const SDL_Rect& part, void** pixels, int* pitch);
  bool drawFaded(const std::uint8_t* rgba, int w, int h, const SDL_FRect& dst, int flip, Uint8 alpha);
  bool drawResampled(const std::uint8_t* rgba, int w, int h, const Affine& m, const Bounds& b, double alpha);
  SDL_Texture* upload(int w, int h, const std::uint8_t* rgba, bool opaque = false);
  Entry& use(Entry& e);
  void made(Entry& e);
  Entry* pixmapTexture(const Pixmap& p);
  Entry* maskedTexture(const Image& img);
  void evict();

  SDL_Renderer* r_;
  Options options_;
  std::function<std::int64_t()> nowMs_;
  bool software_ = false;
  std::uint64_t frame_ = 0;
  std::int64_t frameMs_ = 0, sweptMs_ = 0;
  std::size_t bytes_ = 0;
  bool clearPending_ = false;
  SDL_Rect viewport_{0, 0, 0, 0};
  std::optional<SDL_Rect> clip_;
  SDL_Texture* stream_ = nullptr;  // turned pictures resampled, see-through ones faded
  int streamW_ = 0, streamH_ = 0;
  std::unordered_map<std::uint64_t, Entry> pixmaps_;
  std::unordered_map<std::string, Entry> texts_, masked_;
};

}  // namespace engine::detail
