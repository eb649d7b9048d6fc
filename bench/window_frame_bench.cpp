// Where a window's frame goes: painting the display tree against presenting
// it, for SDL's software renderer and for its accelerated one, with a turning
// picture over a full-screen background (the case a repaint of only the
// changed boxes would serve). Run it under X (xvfb-run works) for figures
// that mean something; with SDL's dummy video driver presenting is free.
//   bench_window_frame [frames (200)]
#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "engine/display.hpp"
#include "painter.hpp"

using namespace engine;

namespace {

std::shared_ptr<Pixmap> picture(int w, int h) {
  auto p = Pixmap::make(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      auto* px = &p->rgba[(static_cast<std::size_t>(y) * w + x) * 4];
      px[0] = static_cast<std::uint8_t>(x * 255 / w);
      px[1] = static_cast<std::uint8_t>(y * 255 / h);
      px[2] = 160;
      px[3] = 255;
    }
  return p;
}

void measure(Uint32 flags, int frames) {
  Loop loop{std::make_shared<VirtualTime>()};
  Storage storage{{"/nonexistent", "/nonexistent", "/nonexistent"}};
  Display d{loop, storage};
  SDL_Window* window = SDL_CreateWindow("frame", 0, 0, 540, 960, 0);
  SDL_Renderer* r = window ? SDL_CreateRenderer(window, -1, flags) : nullptr;
  if (!r) {
    std::printf("  no such renderer (%s)\n", SDL_GetError());
    if (window) SDL_DestroyWindow(window);
    return;
  }
  SDL_RendererInfo info{};
  SDL_GetRendererInfo(r, &info);
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(r, &w, &h);
  d.setWindowSize(w, h);
  auto add = [&](std::shared_ptr<const Pixmap> pix, double x, double y, double pw, double ph) {
    auto img = std::make_shared<Image>();
    img->pixmap = std::move(pix);
    img->x = x;
    img->y = y;
    img->width = pw;
    img->height = ph;
    d.stage()->insert(img);
    return img;
  };
  add(picture(1080, 1920), 540, 960, 1080, 1920);
  auto spinner = add(picture(200, 200), 540, 1560, 200, 200);
  double paint = 0, present = 0;
  {
    detail::Painter painter(r);
    for (int i = -10; i < frames; ++i) {
      spinner->rotation = i * 6;
      auto t0 = std::chrono::steady_clock::now();
      painter.paint(d);
      SDL_RenderFlush(r);
      auto t1 = std::chrono::steady_clock::now();
      SDL_RenderPresent(r);
      auto t2 = std::chrono::steady_clock::now();
      if (i < 0) continue;  // warming up
      paint += std::chrono::duration<double, std::milli>(t1 - t0).count();
      present += std::chrono::duration<double, std::milli>(t2 - t1).count();
    }
  }
  std::printf("  %-10s %dx%d: paint %.2f ms, present %.2f ms a frame (painting %.0f%% of the frame)\n", info.name, w, h,
              paint / frames, present / frames, 100 * paint / std::max(1e-9, paint + present));
  SDL_DestroyRenderer(r);
  SDL_DestroyWindow(window);
}

}  // namespace

int main(int argc, char** argv) {
  int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
  const char* x = std::getenv("DISPLAY");
  if (!x || !*x) setenv("SDL_VIDEODRIVER", "dummy", 0);
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::printf("window frame: no video (%s)\n", SDL_GetError());
    return 0;
  }
  std::printf("window frame, %s video, %d frames:\n", SDL_GetCurrentVideoDriver(), frames);
  measure(SDL_RENDERER_SOFTWARE, frames);
  measure(SDL_RENDERER_ACCELERATED, frames);
  SDL_Quit();
  return 0;
}
