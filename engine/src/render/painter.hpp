// Paints a display tree with an SDL_Renderer (a window's or a surface's):
// letterbox transform, alpha down the tree, clips of scroll and table views,
// fills, strokes, circles, lines, pictures (masked on the CPU) and texts.
// Axis-aligned pictures and boxes use SDL's copy and fill paths; anything
// rotated or skewed goes through SDL_RenderGeometry. Textures are kept
// while in use and dropped after some frames unused.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "engine/display.hpp"

namespace engine::detail {

class Painter {
 public:
  explicit Painter(SDL_Renderer* renderer) : r_(renderer) {}
  ~Painter();
  Painter(const Painter&) = delete;
  Painter& operator=(const Painter&) = delete;

  // Clears to black and draws the whole tree; the caller presents.
  void paint(Display& display);

 private:
  struct Entry {
    SDL_Texture* tex = nullptr;
    int w = 0, h = 0;
    std::uint64_t used = 0;
    bool opaque = false;  // every pixel: nothing shows through
  };
  void draw(const DisplayObject& o, const Affine& parent, double alpha);
  bool culled(const Affine& m, const Bounds& local, double margin) const;
  void fillQuad(const Affine& m, const Bounds& b, const Color& c, double alpha);
  void fillTriangles(const SDL_Vertex* v, int nv, const int* idx, int ni, SDL_Texture* tex = nullptr);
  void drawRect(const Rect& r, const Affine& m, double alpha);
  void drawCircle(const Circle& c, const Affine& m, double alpha);
  void drawLine(const Line& l, const Affine& m, double alpha);
  void drawImage(const Image& img, const Affine& m, double alpha);
  void drawText(const Text& t, const Affine& m, double alpha);
  void drawTexture(SDL_Texture* tex, const Affine& m, const Bounds& b, double alpha);
  SDL_Texture* upload(int w, int h, const std::uint8_t* rgba);
  Entry* pixmapTexture(const Pixmap& p);
  Entry* maskedTexture(const Image& img);
  void evict();

  SDL_Renderer* r_;
  std::uint64_t frame_ = 0;
  SDL_Rect viewport_{0, 0, 0, 0};
  std::optional<SDL_Rect> clip_;
  std::unordered_map<std::uint64_t, Entry> pixmaps_;
  std::unordered_map<std::string, Entry> texts_, masked_;
};

}  // namespace engine::detail
